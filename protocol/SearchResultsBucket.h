#pragma once

#include "core/Clock.h"
#include "protocol/SearchResult.h"

#include <memory>
#include <vector>

namespace tarnivo {

// A receiver-side batch of results, shown at most every half second. No lock: one thread at a time.
class SearchResultsBucket {
  public:
    explicit SearchResultsBucket(std::shared_ptr<const Clock> clock = Clock::shared());

    std::vector<SearchResult> items;
    // Starts one second before the bucket was made, so the first test already reports it due.
    Clock::Uptime lastFlush;

    void add(SearchResult result) { items.push_back(std::move(result)); }
    void add(std::vector<SearchResult> contentsOf);
    // True when more than 0.5 s have passed since lastFlush.
    bool isTimeToEmpty() const;
    // All items in arrival order; the bucket is left empty and lastFlush set to now.
    std::vector<SearchResult> empty();

  private:
    std::shared_ptr<const Clock> clock;
};

} // namespace tarnivo
