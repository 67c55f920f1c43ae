/*
 * Gathers results as a list of batches, so that adding a whole batch moves no single result, until
 * they are taken out together, which restarts the interval isTimeToEmpty() measures.
 */
#include "protocol/SearchResultsBucket.h"

#include <iterator>
#include <utility>

namespace tarnivo {

using namespace std::chrono_literals;

// Backdating the last flush by 1s, past the 500ms interval, makes isTimeToEmpty() true from the
// start; the clock parameter must be read before it is moved from.
SearchResultsBucket::SearchResultsBucket(std::shared_ptr<const Clock> clock)
    : lastFlush(clock->uptime() - 1s), clock(std::move(clock))
{
}

void SearchResultsBucket::add(SearchResult result)
{
    if (batches.empty())
        batches.emplace_back();
    batches.back().push_back(std::move(result));
}

void SearchResultsBucket::add(std::vector<SearchResult> contentsOf)
{
    if (!contentsOf.empty())
        batches.push_back(std::move(contentsOf));
}

bool SearchResultsBucket::isTimeToEmpty() const
{
    return clock->uptime() - lastFlush > 500ms;
}

SearchResultBatches SearchResultsBucket::emptyInBatches()
{
    lastFlush = clock->uptime();
    return std::exchange(batches, {});
}

std::vector<SearchResult> SearchResultsBucket::empty()
{
    auto taken = emptyInBatches();
    // A lone batch is handed over whole, sparing a move of each result.
    if (taken.size() == 1)
        return std::move(taken.front());
    std::vector<SearchResult> out;
    for (auto& batch : taken)
        out.insert(out.end(), std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.end()));
    return out;
}

} // namespace tarnivo
