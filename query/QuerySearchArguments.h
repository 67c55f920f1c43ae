#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tarnivo {

// A half-open range: lowerBound belongs to it, upperBound does not.
template <typename T> struct HalfOpenRange {
    T lowerBound{};
    T upperBound{};

    bool operator==(const HalfOpenRange&) const = default;
};

// Dates are whole seconds since 1 January 1970 UTC.
using DateRange = HalfOpenRange<std::int64_t>;
using ByteCountRange = HalfOpenRange<std::int64_t>;

// What the commands of a query add to the catalog and metadata-index predicates.
class QuerySearchArguments {
  public:
    // Found items must lie in the query's location.
    bool checkPathForResults = true;
    // The one name word a catalog or index search looks for.
    std::optional<std::string> word;
    std::optional<DateRange> modificationDate;
    std::optional<DateRange> creationDate;
    std::optional<ByteCountRange> fileSize;

    bool operator==(const QuerySearchArguments&) const = default;
};

} // namespace tarnivo
