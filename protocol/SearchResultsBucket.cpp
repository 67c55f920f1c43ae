#include "protocol/SearchResultsBucket.h"

#include <iterator>

namespace tarnivo {

using namespace std::chrono_literals;

SearchResultsBucket::SearchResultsBucket(std::shared_ptr<const Clock> clock)
    : lastFlush(clock->uptime() - 1s), clock(std::move(clock))
{
}

void SearchResultsBucket::add(std::vector<SearchResult> contentsOf)
{
    // The first hand-over after a flush is taken whole, without moving its results one by one.
    if (items.empty()) {
        items = std::move(contentsOf);
        return;
    }
    items.insert(items.end(), std::make_move_iterator(contentsOf.begin()),
                 std::make_move_iterator(contentsOf.end()));
}

bool SearchResultsBucket::isTimeToEmpty() const
{
    return clock->uptime() - lastFlush > 500ms;
}

std::vector<SearchResult> SearchResultsBucket::empty()
{
    std::vector<SearchResult> out;
    out.swap(items);
    lastFlush = clock->uptime();
    return out;
}

} // namespace tarnivo
