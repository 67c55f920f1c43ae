#pragma once

#include "core/Clock.h"
#include "protocol/SearchResult.h"

#include <memory>
#include <vector>

namespace tarnivo {

// Results in the hand-overs they came in.
using SearchResultBatches = std::vector<std::vector<SearchResult>>;

// A receiver-side batch of results, shown at most every half second. No lock: one thread at a time.
class SearchResultsBucket {
  public:
    explicit SearchResultsBucket(std::shared_ptr<const Clock> clock = Clock::shared());

    // Starts one second before the bucket was made, so the first test already reports it due.
    Clock::Uptime lastFlush;

    void add(SearchResult result);
    // Kept whole: a list of half a second's results grown by each hand-over moved all of them into new
    // memory as it grew, 12-19 ms of the main thread at 100,000 results.
    void add(std::vector<SearchResult> contentsOf);
    // Drops the results held; lastFlush stays.
    void clear() { batches.clear(); }
    // True when more than 0.5 s have passed since lastFlush.
    bool isTimeToEmpty() const;
    // All items in arrival order, in the hand-overs they came in, none moved; the bucket is left empty
    // and lastFlush set to now.
    SearchResultBatches emptyInBatches();
    // emptyInBatches() in one list.
    std::vector<SearchResult> empty();

  private:
    SearchResultBatches batches;
    std::shared_ptr<const Clock> clock;
};

} // namespace tarnivo
