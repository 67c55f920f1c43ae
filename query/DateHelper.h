#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnivo {

// Calendar vocabulary of the date phrases: the month names of the user's language.
class DateHelper {
  public:
    // Built once, on first use, from the locale in force then.
    static const DateHelper& shared();

    // Full and abbreviated month names, lower-cased, January first.
    std::vector<std::string> monthSymbols;
    std::vector<std::string> shortMonthSymbols;

    // The month's position from 0 (January) to 11: exact comparison with the full names, then the short ones.
    std::optional<int> monthIndexFromWord(std::string_view word) const;

    // Month names of the given ICU locale name (the user's when empty).
    explicit DateHelper(const std::string& localeName = {});
};

} // namespace tarnivo
