#pragma once

#include "query/VariableParserResult.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnivo {

// The general-purpose template variable parsers. Each gives nothing when offered no tokens.

// ~string: the first token itself (a SentenceComponent), taking 1.
std::optional<VariableParserResult> stringVariable(SentenceComponentsView words);
// ~integer: a decimal integer (optional sign, ASCII digits, 64-bit) or a number spelled out in the user's
// language; the value is a std::int64_t, taking 1.
std::optional<VariableParserResult> integerVariable(SentenceComponentsView words);
// ~varArg: all offered tokens as one SentenceComponents value.
std::optional<VariableParserResult> varArg(SentenceComponentsView words);
// ~regexVariable: the first token when its text as typed compiles as a case-insensitive expression.
std::optional<VariableParserResult> regexVariable(SentenceComponentsView words);
// ~month: the month named by the first token, 1 for January, as a std::int64_t.
std::optional<VariableParserResult> monthVariable(SentenceComponentsView words);
// ~dateType: the DateCommandWhat named by the first token, taking it; any other token gives the modification
// date and takes nothing.
std::optional<VariableParserResult> dateTypeVariable(SentenceComponentsView words);

// A whole word of decimal digits with an optional sign, within 64 bits.
std::optional<std::int64_t> decimalIntegerWord(std::string_view text);

// The number a spelled-out word stands for in the given ICU locale ("seven" -> 7 in English).
std::optional<std::int64_t> spelledOutInteger(const std::string& text, const char* localeName);
// The same reading kept as a double ("one point five" -> 1.5).
std::optional<double> spelledOutNumber(const std::string& text, const char* localeName);

// The first candidate, in order, that differs from the target and whose lower-case form begins with it;
// none without a target.
std::optional<std::string> possibleCompletion(const std::vector<std::string>& candidates,
                                              const std::optional<std::string>& target);

// The 17-entry parser table and the 6-entry completor table. Entries whose parser or completor belongs to a
// command that has not been built yet accept nothing until that code registers its own
// (LanguageParse::registerVariableParser / registerVariableCompletor).
VariableParsers builtInVariableParsers();
VariableCompletors builtInVariableCompletors();

} // namespace tarnivo
