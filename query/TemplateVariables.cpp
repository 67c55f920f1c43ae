/*
 * Reads the variable parts of command templates from the words of a query. A parser looks at the
 * front of the words it is given and returns a value with the number of words it used, or nothing
 * when they do not fit. The two functions at the end tie variable names to parsers and to
 * completion functions, some defined here and others in the command classes. The number readers
 * are shared: size parsing uses spelledOutNumber, and integerVariable tries digits before words.
 */
#include "query/TemplateVariables.h"

#include "query/DateCommandCreator.h"
#include "query/DateCommandWhat.h"
#include "query/DateCommandWhen.h"
#include "query/DateHelper.h"
#include "query/ExtensionCommand.h"
#include "query/KnownDirectoriesCommand.h"
#include "query/LabelCommand.h"
#include "query/ScriptCommand.h"
#include "query/SizeCommand.h"
#include "query/TextSupport.h"
#include "query/UTICommand.h"
#include "query/UserRegex.h"

#include <unicode/locid.h>
#include <unicode/rbnf.h>

#include <charconv>
#include <memory>

namespace tarnivo {

std::optional<VariableParserResult> stringVariable(SentenceComponentsView words)
{
    if (words.empty())
        return std::nullopt;
    // The whole component is passed on, so both the original and the lower-cased text stay
    // available.
    return VariableParserResult{words.front(), 1};
}

namespace {

// One optional sign followed by ASCII digits; a sign alone is refused.
bool isDecimalForm(std::string_view t)
{
    if (!t.empty() && (t.front() == '+' || t.front() == '-'))
        t.remove_prefix(1);
    return !t.empty() && t.find_first_not_of("0123456789") == std::string_view::npos;
}

// The value of a decimal-form token, absent when it does not fit 64 bits.
std::optional<std::int64_t> decimalInteger(std::string_view t)
{
    // from_chars takes a minus sign but not a plus sign.
    if (t.front() == '+')
        t.remove_prefix(1);
    std::int64_t value = 0;
    // The text must not be empty, which isDecimalForm ensures for both callers.
    // 9223372036854775808 is one above the largest value, so from_chars reports an error and the
    // result is empty.
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (ec != std::errc() || end != t.data() + t.size())
        return std::nullopt;
    return value;
}

} // namespace

std::optional<std::int64_t> decimalIntegerWord(std::string_view text)
{
    if (!isDecimalForm(text))
        return std::nullopt;
    return decimalInteger(text);
}

namespace {

// What the user's spell-out rules read from the whole text, or nothing when some of it is left over.
std::optional<icu::Formattable> spelledOutFormattable(const std::string& text, const char* localeName)
{
    UErrorCode status = U_ZERO_ERROR;
    // Formatters are not safe to share between threads; one per thread and locale.
    thread_local std::string cachedLocale;
    thread_local std::unique_ptr<icu::RuleBasedNumberFormat> formatter;
    // Rebuilt when the locale differs from the one this thread used last; otherwise the formatter
    // is reused, as loading the rules is costly.
    if (!formatter || cachedLocale != localeName) {
        formatter = std::make_unique<icu::RuleBasedNumberFormat>(icu::URBNF_SPELLOUT, icu::Locale(localeName),
                                                                 status);
        // The formatter is dropped on failure and cachedLocale is set after success alone, so a
        // later call tries again instead of using a broken formatter.
        if (U_FAILURE(status)) {
            formatter.reset();
            return std::nullopt;
        }
        cachedLocale = localeName;
    }
    const icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
    icu::Formattable result;
    icu::ParsePosition position(0);
    formatter->parse(u, result, position);
    // ICU stops quietly where the text no longer fits, so the position must have reached the end.
    // "ten megabytes" stops after "ten" and gives nothing, which is how makeNumberFromStrings
    // notices where the number ends.
    if (position.getIndex() != u.length() || position.getErrorIndex() >= 0 || u.isEmpty())
        return std::nullopt;
    return result;
}

} // namespace

std::optional<std::int64_t> spelledOutInteger(const std::string& text, const char* localeName)
{
    const auto result = spelledOutFormattable(text, localeName);
    if (!result)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    // A number outside the 64-bit range sets the status, and the caller gets nothing rather than a
    // clamped value.
    const std::int64_t value = result->getInt64(status);
    if (U_FAILURE(status))
        return std::nullopt;
    return value;
}

std::optional<double> spelledOutNumber(const std::string& text, const char* localeName)
{
    const auto result = spelledOutFormattable(text, localeName);
    if (!result)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    // getDouble also converts results that ICU holds as integers, so "ten" gives 10.0.
    const double value = result->getDouble(status);
    if (U_FAILURE(status))
        return std::nullopt;
    return value;
}

std::optional<VariableParserResult> integerVariable(SentenceComponentsView words)
{
    if (words.empty())
        return std::nullopt;
    const std::string& t = words.front().textLowered;
    // Digits that overflow are no number at all, rather than whatever the spell-out reader makes of them.
    if (isDecimalForm(t)) {
        if (auto value = decimalInteger(t))
            return VariableParserResult{*value, 1};
        return std::nullopt;
    }
    // Reached by words that are not plain digits. Just the first word is read, so a number spelled
    // as several separate words is not joined here, unlike in size parsing.
    if (auto value = spelledOutInteger(t, icu::Locale::getDefault().getName()))
        return VariableParserResult{*value, 1};
    return std::nullopt;
}

std::optional<VariableParserResult> varArg(SentenceComponentsView words)
{
    if (words.empty())
        return std::nullopt;
    // Takes all the remaining words and reports them as used, which leaves none for anything after
    // it in a template.
    return VariableParserResult{SentenceComponents(words.begin(), words.end()),
                                static_cast<int>(words.size())};
}

std::optional<VariableParserResult> regexVariable(SentenceComponentsView words)
{
    // Compiled just to test that the pattern is valid; the word itself is the value. The original
    // case matters because lower-casing would turn \S into \s, its opposite.
    if (words.empty() || !UserRegex::compile(words.front().textOriginalCase, true))
        return std::nullopt;
    return VariableParserResult{words.front(), 1};
}

std::optional<VariableParserResult> monthVariable(SentenceComponentsView words)
{
    if (words.empty())
        return std::nullopt;
    const auto index = DateHelper::shared().monthIndexFromWord(words.front().textLowered);
    if (!index)
        return std::nullopt;
    // The index counts from 0 and the value from 1, so index 0 gives 1. The cast gives it the same
    // type that integerVariable returns.
    return VariableParserResult{static_cast<std::int64_t>(*index + 1), 1};
}

std::optional<VariableParserResult> dateTypeVariable(SentenceComponentsView words)
{
    if (words.empty())
        return std::nullopt;
    if (const auto what = DateCommandWhatFrom(words.front()))
        return VariableParserResult{*what, 1};
    // A word that names no date type is not an error: the modification date is assumed and 0 words
    // are used, so that same word is still there for the next part of the template.
    return VariableParserResult{DateCommandWhat::modificationDate, 0};
}

namespace {

// Stands in for a parser whose command is not built yet: accepts nothing.
std::optional<VariableParserResult> pendingParser(SentenceComponentsView)
{
    return std::nullopt;
}

// At the month position: the date phrases' words and the month names.
std::optional<std::string> monthCompletor(SentenceComponentsView words)
{
    if (words.empty())
        return std::nullopt;
    // Gives the one completion possibleCompletion picks for the first word; words after it play no
    // part.
    return possibleCompletion(DateCommandCreator::commandAutoCompletionWords(), words.front().textOriginalCase);
}

} // namespace

std::optional<std::string> possibleCompletion(const std::vector<std::string>& candidates,
                                              const std::optional<std::string>& target)
{
    if (!target)
        return std::nullopt;
    // The first fitting candidate in list order wins: for "ma", {"march", "may"} gives "march". A
    // candidate equal to the target is passed over because it would add nothing to the typed text.
    // An empty target fits the first candidate that is not empty itself.
    for (const auto& candidate : candidates)
        if (candidate != *target && lowercased(candidate).starts_with(*target))
            return candidate;
    return std::nullopt;
}

VariableParsers builtInVariableParsers()
{
    // The keys must be spelled exactly as in the templates, including the space in "~file size".
    // The entry with pendingParser keeps its name known while never matching any words.
    return {
        {"~string", stringVariable},
        {"~uti", UTICommandFactory::utiVariable},
        {"~remembered", KnownDirectoriesFactory::rememberedVariable},
        {"~month", monthVariable},
        {"~year", DateVariables::yearVariable},
        {"~day", DateVariables::dayVariable},
        {"~timeUnit", DateVariables::timeUnitVariable},
        {"~formattedDate", DateVariables::formattedDateVariable},
        {"~fixedNamedTimeRange", DateVariables::fixedNamedTimeRangeVariable},
        {"~file size", SizeCommandFactory::fileSize},
        {"~extension", ExtensionCommandFactory::extensionVariable},
        {"~dateType", dateTypeVariable},
        {"~integer", integerVariable},
        {"~regexVariable", regexVariable},
        {"~scriptName", ScriptCommandFactory::scriptNameVariable},
        {"~contentSearchFlags", pendingParser},
        {"~varArg", varArg},
    };
}

VariableCompletors builtInVariableCompletors()
{
    // Names ending in "Completor" have no entry among the parsers above; they supply completions
    // alone. The other keys here appear in both tables and must stay spelled alike.
    return {
        {"~utiCompletor", UTICommandFactory::autoCompletor}, {"~remembered", KnownDirectoriesFactory::autoCompletor},
        {"~month", monthCompletor},          {"~dateType", dateTypeCompletor},
        {"~scriptName", ScriptCommandFactory::scriptNameCompletor},
        {"~tagCompletor", [](SentenceComponentsView words) { return LabelCommandFactory::autoCompletor(words); }},
    };
}

} // namespace tarnivo
