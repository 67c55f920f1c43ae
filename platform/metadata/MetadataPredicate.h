#pragma once

#include "platform/metadata/MetadataValue.h"

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tarnivo {

enum class MetadataComparisonOperator {
    equal,
    notEqual,
    less,
    lessOrEqual,
    greater,
    greaterOrEqual,
    like,
    contains,
    beginsWith,
    endsWith,
};

// The [c] and [d] modifiers of a comparison.
struct MetadataComparisonOptions {
    bool caseInsensitive = false;
    bool diacriticInsensitive = false;
    bool operator==(const MetadataComparisonOptions&) const = default;
};

// A constant on the right of a comparison. Numbers compared with a date attribute are seconds since the
// reference date.
using MetadataLiteral = std::variant<bool, std::int64_t, double, std::string>;

struct MetadataComparison {
    std::string attribute;
    MetadataComparisonOperator op = MetadataComparisonOperator::equal;
    MetadataComparisonOptions options;
    MetadataLiteral value;
    bool operator==(const MetadataComparison&) const = default;
};

// A parsed predicate: a comparison, or an AND / OR of subpredicates, or a NOT of one.
// Chains of one connective are kept flat, so long OR lists do not nest.
class MetadataPredicate {
  public:
    enum class Kind { comparison, conjunction, disjunction, negation };

    // Parenthesis and NOT nesting allowed in predicate text.
    static constexpr int maximumDepth = 64;

    // Parses predicate text; throws MetadataPredicateError on empty or malformed text.
    static MetadataPredicate parse(std::string_view text);

    static MetadataPredicate makeComparison(MetadataComparison comparison);
    static MetadataPredicate makeCompound(Kind kind, std::vector<MetadataPredicate> subpredicates);

    Kind kind() const { return kind_; }
    // Only for Kind::comparison.
    const MetadataComparison& comparison() const { return comparison_; }
    // For the compound kinds; a negation has exactly one.
    const std::vector<MetadataPredicate>& subpredicates() const { return subpredicates_; }

    // Every attribute name the predicate reads.
    std::set<std::string> attributes() const;

    // Matches one item. A comparison on an attribute the item lacks, or of another type than the
    // constant, is false; on a list attribute it holds when it holds for any element.
    bool evaluate(const MetadataAttributeSource& item) const;

    bool operator==(const MetadataPredicate&) const = default;

  private:
    Kind kind_ = Kind::comparison;
    MetadataComparison comparison_;
    std::vector<MetadataPredicate> subpredicates_;
};

} // namespace tarnivo
