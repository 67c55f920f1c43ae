/*
 * Builds predicate trees and evaluates them against an item's attributes. evaluate() walks the
 * tree recursively, and at each comparison fetches the attribute value and hands it to
 * compareValue, which picks a text or numeric comparison by the value's stored type. A literal
 * that does not suit that type makes the comparison false instead of raising an error. Evaluation
 * changes no state in the tree.
 */
#include "platform/metadata/MetadataPredicate.h"

#include "platform/metadata/MetadataLikePattern.h"
#include "platform/metadata/MetadataPredicateParser.h"
#include "platform/metadata/MetadataTextFolding.h"

#include <cmath>
#include <optional>

namespace tarnivo {

namespace {

using Op = MetadataComparisonOperator;

// Text operators such as LIKE end up in the default branch, so they are false for numbers, dates
// and booleans.
template <typename T> bool compareOrdered(const T& a, const T& b, Op op)
{
    switch (op) {
    case Op::equal:
        return a == b;
    case Op::notEqual:
        return a != b;
    case Op::less:
        return a < b;
    case Op::lessOrEqual:
        return a <= b;
    case Op::greater:
        return a > b;
    case Op::greaterOrEqual:
        return a >= b;
    default:
        return false;
    }
}

// Value and literal are folded with the same options before any operator runs, so [c] and [d]
// affect == and < as well as LIKE. A literal that is not a string gives false, even for !=.
bool compareText(const std::string& value, const MetadataComparison& c)
{
    const auto* literal = std::get_if<std::string>(&c.value);
    if (!literal)
        return false;
    std::string a = foldMetadataText(value, c.options);
    std::string b = foldMetadataText(*literal, c.options);
    switch (c.op) {
    case Op::like:
        return MetadataLikePattern(b).matches(a);
    case Op::contains:
        // Searching bytes is enough, since in valid UTF-8 one character's encoding never starts
        // inside another's. An empty literal is found in any text.
        return a.find(b) != std::string::npos;
    case Op::beginsWith:
        return a.compare(0, b.size(), b) == 0 && a.size() >= b.size();
    case Op::endsWith:
        return a.size() >= b.size() && a.compare(a.size() - b.size(), b.size(), b) == 0;
    default:
        // UTF-8 byte order is code point order.
        return compareOrdered(a, b, c.op);
    }
}

// Booleans count as 1 and 0, so a numeric attribute can be compared with TRUE; a string has no
// number.
std::optional<double> literalNumber(const MetadataLiteral& literal)
{
    if (const auto* i = std::get_if<std::int64_t>(&literal))
        return double(*i);
    if (const auto* d = std::get_if<double>(&literal))
        return *d;
    if (const auto* b = std::get_if<bool>(&literal))
        return *b ? 1.0 : 0.0;
    return std::nullopt;
}

bool compareNumber(double value, const MetadataComparison& c)
{
    std::optional<double> literal = literalNumber(c.value);
    // NaN is rejected up front because NaN != x would otherwise hold.
    if (!literal || std::isnan(value) || std::isnan(*literal))
        return false;
    return compareOrdered(value, *literal, c.op);
}

bool compareInteger(std::int64_t value, const MetadataComparison& c)
{
    // Exact when both sides are integers, so large sizes do not lose precision.
    if (const auto* i = std::get_if<std::int64_t>(&c.value))
        return compareOrdered(value, *i, c.op);
    // Other literals go through double, which rounds above 2^53: 9007199254740993 becomes
    // 9007199254740992.
    return compareNumber(double(value), c);
}

bool compareValue(const MetadataValue& value, const MetadataComparison& c)
{
    return std::visit(
        [&](const auto& v) -> bool {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::string>) {
                return compareText(v, c);
            } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
                // One matching element is enough, also for !=: the list {"a", "b"} satisfies !=
                // "a" because of "b".
                for (const std::string& element : v)
                    if (compareText(element, c))
                        return true;
                return false;
            } else if constexpr (std::is_same_v<T, MetadataDate>) {
                return compareNumber(v.secondsSinceReferenceDate(), c);
            } else if constexpr (std::is_same_v<T, bool>) {
                return compareInteger(v ? 1 : 0, c);
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                return compareInteger(v, c);
            } else {
                return compareNumber(v, c);
            }
        },
        value);
}

void collectAttributes(const MetadataPredicate& p, std::set<std::string>& out)
{
    if (p.kind() == MetadataPredicate::Kind::comparison) {
        out.insert(p.comparison().attribute);
        return;
    }
    for (const MetadataPredicate& sub : p.subpredicates())
        collectAttributes(sub, out);
}

} // namespace

MetadataPredicate MetadataPredicate::parse(std::string_view text)
{
    return MetadataPredicateParser(text).parse();
}

MetadataPredicate MetadataPredicate::makeComparison(MetadataComparison comparison)
{
    MetadataPredicate p;
    p.kind_ = Kind::comparison;
    p.comparison_ = std::move(comparison);
    return p;
}

// Operand counts are not checked here. An empty conjunction evaluates to true and an empty
// disjunction to false, but a negation must get one operand, since evaluate() reads front()
// unconditionally.
MetadataPredicate MetadataPredicate::makeCompound(Kind kind, std::vector<MetadataPredicate> subpredicates)
{
    MetadataPredicate p;
    p.kind_ = kind;
    p.subpredicates_ = std::move(subpredicates);
    return p;
}

std::set<std::string> MetadataPredicate::attributes() const
{
    std::set<std::string> out;
    collectAttributes(*this, out);
    return out;
}

bool MetadataPredicate::evaluate(const MetadataAttributeSource& item) const
{
    switch (kind_) {
    case Kind::comparison: {
        const MetadataValue* value = item.valueForAttribute(comparison_.attribute);
        // A missing attribute makes even != false, while a NOT around the comparison turns that
        // into true: without a size, "size != 5" fails but "NOT size == 5" holds.
        return value && compareValue(*value, comparison_);
    }
    case Kind::conjunction:
        for (const MetadataPredicate& sub : subpredicates_)
            if (!sub.evaluate(item))
                return false;
        return true;
    case Kind::disjunction:
        for (const MetadataPredicate& sub : subpredicates_)
            if (sub.evaluate(item))
                return true;
        return false;
    case Kind::negation:
        return !subpredicates_.front().evaluate(item);
    }
    return false;
}

} // namespace tarnivo
