#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "core/Error.h"

namespace tarnivo {

// Timing statistics of one query text: dated sets of engine durations.
struct QueryStatistic {
    // One engine's duration.
    struct Result {
        std::string id;
        int supplier = 0; // the engine's SearchResultSupplier code
        std::int64_t durationInSeconds = 0;
    };
    // The durations of one run of the query.
    struct ResultSet {
        std::string id;
        Clock::Date date;
        std::vector<Result> durations;
    };
    std::string id;
    std::string rawQuery;
    std::vector<ResultSet> results;
};

// The store of query statistics. Reports are accepted and kept nowhere; nothing is read from disk.
class QueryStatisticsController {
  public:
    static QueryStatisticsController& shared(); // one per program: statistics count every window's queries.

    std::vector<QueryStatistic> all;

    // Called by the search manager once per finished engine; records nothing.
    void add(Clock::Date startTime, const std::string& rawQuery, int supplier,
             std::int64_t durationInSeconds);

    // "QueryStatistics.json" in the application's data folder.
    static std::optional<std::filesystem::path> storeURL();
    // Writes `all` as an indented JSON array, dates as ISO 8601 text, replacing the file atomically.
    // A failure leaves the old file and logs "Statistics save error: ...".
    std::optional<Error> save() const;
    // The JSON text save() writes.
    std::string json() const;
};

} // namespace tarnivo
