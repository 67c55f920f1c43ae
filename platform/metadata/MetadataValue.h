#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace tarnivo {

// A point in time as the metadata index reports it. Stored against the Unix epoch; predicate text
// writes dates as seconds since the reference date 2001-01-01 00:00 UTC.
struct MetadataDate {
    static constexpr double referenceDateSince1970 = 978307200.0;

    double secondsSince1970 = 0;

    static MetadataDate fromReferenceDate(double seconds) { return {seconds + referenceDateSince1970}; }
    double secondsSinceReferenceDate() const { return secondsSince1970 - referenceDateSince1970; }
    auto operator<=>(const MetadataDate&) const = default;
};

// The typed value of one attribute of an index item. Multi-valued attributes (authors, keywords, tags)
// are lists of texts.
using MetadataValue =
    std::variant<bool, std::int64_t, double, std::string, MetadataDate, std::vector<std::string>>;

// Where a predicate reads the attributes of one item.
class MetadataAttributeSource {
  public:
    virtual ~MetadataAttributeSource() = default;
    // The value, or nullptr when the item has no such attribute.
    virtual const MetadataValue* valueForAttribute(const std::string& attribute) const = 0;
};

} // namespace tarnivo
