#pragma once

#include <cstdint>

namespace tarnivo {

// The counters of one search (SearchManager::Progress).
struct SearchManagerProgress {
    std::int64_t numberOfResultsReturned = 0;     // handed to the owner, widened folders included
    std::int64_t numberOfDirectoriesSearched = 0; // reported by the engines
    std::int64_t numberOfFilesContentSearched = 0;
    std::int64_t numberOfItemsInQueue = 0; // received from engines, not yet filtered

    bool operator==(const SearchManagerProgress&) const = default;
};

} // namespace tarnivo
