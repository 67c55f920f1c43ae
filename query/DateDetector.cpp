#include "query/DateDetector.h"

#include "core/SaturatingMath.h"
#include "query/DAZDateFormatter.h"
#include "query/TemplateVariables.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <limits>
#include <memory>

namespace tarnivo {

namespace {

bool localeWritesDayFirst()
{
    const auto pattern = shortDatePattern();
    return pattern && pattern->length() > 0 && pattern->charAt(0) == u'd';
}

// The word tokens of the text, white space and punctuation left out.
std::vector<std::string> wordTokens(std::string_view text)
{
    std::vector<std::string> tokens;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> words(icu::BreakIterator::createWordInstance(icu::Locale::getDefault(), status));
    if (U_FAILURE(status))
        return tokens;
    const icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    words->setText(u);
    for (int32_t start = words->first(), end = words->next(); end != icu::BreakIterator::DONE;
         start = end, end = words->next()) {
        if (words->getRuleStatus() == UBRK_WORD_NONE)
            continue;
        std::string token;
        u.tempSubStringBetween(start, end).toUTF8String(token);
        const int32_t status = words->getRuleStatus();
        if (status < UBRK_WORD_NUMBER || status >= UBRK_WORD_NUMBER_LIMIT) {
            tokens.push_back(std::move(token));
            continue;
        }
        // ICU keeps digits joined by "." or "," as one number ("05.03.2024"); a date's parts are separate.
        std::string piece;
        for (char c : token + ' ') {
            if (c >= '0' && c <= '9') {
                piece += c;
            } else if (!piece.empty()) {
                tokens.push_back(piece);
                piece.clear();
            }
        }
    }
    return tokens;
}

// Strictly checked: day 31 of a 30-day month is no date.
std::optional<Date> validDate(std::int64_t year, std::int64_t month, std::int64_t day)
{
    constexpr auto limit = std::numeric_limits<std::int32_t>::max();
    if (year > limit || month > limit || day > limit)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(
        icu::Calendar::createInstance(icu::TimeZone::createDefault(), icu::Locale::getDefault(), status));
    if (U_FAILURE(status))
        return std::nullopt;
    calendar->setLenient(false);
    calendar->clear();
    calendar->set(static_cast<std::int32_t>(year), static_cast<std::int32_t>(month - 1), static_cast<std::int32_t>(day));
    const UDate time = calendar->getTime(status);
    if (U_FAILURE(status))
        return std::nullopt;
    return time / 1000.0;
}

std::int64_t yearFrom(std::int64_t n)
{
    return n <= 99 ? n + 2000 : n;
}

} // namespace

std::vector<Date> DateDetector::simpleDatesInString(std::string_view text)
{
    // Only ASCII digits make a date's parts: spare the word breaking and the locale's date format,
    // both dear, for the words of a query that have none.
    if (text.find_first_of("0123456789") == std::string_view::npos)
        return {};
    const bool dayFirst = localeWritesDayFirst();
    std::optional<std::int64_t> year, month, day;
    bool decided = false;
    std::int64_t count = 0;
    std::vector<Date> found;
    for (const auto& token : wordTokens(text)) {
        const auto number = decimalIntegerWord(token);
        if (!number || *number < 1)
            continue;
        const std::int64_t n = *number;
        count = saturatingAdd(count, 1);
        if ((!year && count == 3) || n >= 32) {
            decided = true;
            year = yearFrom(n);
        } else if (n >= 13 && !decided) {
            decided = true;
            if (day)
                month = day;
            day = n;
        } else if (!day || !month) {
            auto& first = dayFirst ? day : month;
            auto& second = dayFirst ? month : day;
            (first ? second : first) = n;
        } else {
            decided = true;
            year = n + 2000;
        }
        if (decided && year && month && day) {
            if (const auto date = validDate(*year, *month, *day))
                found.push_back(*date);
            year.reset();
            month.reset();
            day.reset();
            decided = false;
        }
    }
    if (day && month)
        if (const auto date = validDate(DateComponents::nowComponents().year, *month, *day))
            found.push_back(*date);
    return found;
}

} // namespace tarnivo
