/*
 * Keeps one list of noted paths and their times for the whole process. note() and isOwn() both
 * drop expired entries first, so the list does not grow without end and isOwn() needs to compare
 * paths only.
 */
#include "platform/fs/OwnChanges.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/Clock.h"
#include "core/Locked.h"
#include "platform/fs/PathText.h"

namespace tarnivo::OwnChanges {

namespace {

using Notes = std::vector<std::pair<std::string, Clock::Uptime>>;

Locked<Notes>& notes()
{
    static Locked<Notes> shared;
    return shared;
}

void dropExpired(Notes& list, Clock::Uptime now)
{
    const auto oldest = now - secondsToDuration(window);
    // With a window of 10 seconds, a note made at uptime 100 still counts at 110 and is dropped
    // after that.
    std::erase_if(list, [&](const auto& entry) { return entry.second < oldest; });
}

} // namespace

void note(const std::string& path)
{
    const auto now = Clock::shared()->uptime();
    notes().access([&](Notes& list) {
        dropExpired(list, now);
        list.emplace_back(std::string(withoutTrailingSlashes(path)), now);
    });
}

bool isOwn(const std::string& path)
{
    const auto now = Clock::shared()->uptime();
    return notes().access([&](Notes& list) {
        dropExpired(list, now);
        return std::any_of(list.begin(), list.end(),
                           [&](const auto& entry) { return pathIsInside(entry.first, path); });
    });
}

} // namespace tarnivo::OwnChanges
