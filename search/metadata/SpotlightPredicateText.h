#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnivo {

// Pieces of the metadata-index predicate texts the engines build.
namespace SpotlightPredicateText {

// `<attribute> like[cd] "*<word>*"`, with every double quote and backslash of the word escaped so that
// it stays inside its string literal.
std::string containsCondition(std::string_view attribute, std::string_view word);
// One containsCondition per attribute and word, attribute by attribute, joined by " || ".
std::string anyContains(const std::vector<std::string_view>& attributes,
                        const std::vector<std::string>& words);
// The pieces of the text between single spaces (U+0020 only), empty pieces dropped.
std::vector<std::string> spaceSeparatedWords(std::string_view text);
// Seconds since 1970 as seconds since 2001-01-01 UTC: the shortest decimal that reads back to the same
// double, with ".0" after a whole number.
std::string referenceDateSeconds(std::int64_t secondsSince1970);

} // namespace SpotlightPredicateText

} // namespace tarnivo
