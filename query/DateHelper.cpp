#include "query/DateHelper.h"

#include "query/TextSupport.h"

#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>

#include <algorithm>

namespace tarnivo {

namespace {

std::vector<std::string> lowered(const icu::UnicodeString* names, int32_t count)
{
    std::vector<std::string> result;
    for (int32_t i = 0; i < std::min<int32_t>(count, 12); ++i) {
        std::string s;
        names[i].toUTF8String(s);
        result.push_back(lowercased(s));
    }
    return result;
}

} // namespace

DateHelper::DateHelper(const std::string& localeName)
{
    const icu::Locale locale =
        localeName.empty() ? icu::Locale::getDefault() : icu::Locale(localeName.c_str());
    UErrorCode status = U_ZERO_ERROR;
    icu::DateFormatSymbols symbols(locale, status);
    if (U_FAILURE(status))
        return;
    int32_t count = 0;
    const icu::UnicodeString* full =
        symbols.getMonths(count, icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::WIDE);
    monthSymbols = lowered(full, count);
    const icu::UnicodeString* abbreviated =
        symbols.getMonths(count, icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::ABBREVIATED);
    shortMonthSymbols = lowered(abbreviated, count);
}

const DateHelper& DateHelper::shared()
{
    static const DateHelper instance;
    return instance;
}

std::optional<int> DateHelper::monthIndexFromWord(std::string_view word) const
{
    for (const auto* table : {&monthSymbols, &shortMonthSymbols}) {
        const auto it = std::find(table->begin(), table->end(), word);
        if (it != table->end())
            return static_cast<int>(it - table->begin());
    }
    return std::nullopt;
}

} // namespace tarnivo
