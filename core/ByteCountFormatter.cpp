/*
 * Scales the count by thousands until its rounded value is below 1000 or the units run out, then
 * prints it and trims trailing zeros; counts under 1000 are written exactly.
 */
#include "core/ByteCountFormatter.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace tarnivo {

std::string byteCountFileText(std::uint64_t bytes)
{
    if (bytes == 0)
        return "Zero KB";
    if (bytes < 1000)
        return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");

    static constexpr std::array<const char*, 6> units{"KB", "MB", "GB", "TB", "PB", "EB"};
    double value = static_cast<double>(bytes) / 1000.0;
    std::size_t unit = 0;
    auto decimals = [](std::size_t u) { return u == 0 ? 0 : u == 1 ? 1 : 2; };
    auto rounded = [&](double v, std::size_t u) {
        const double scale = std::pow(10.0, decimals(u));
        return std::round(v * scale) / scale;
    };
    // A value that rounds up to 1000 of a unit is written in the next one: 999,999 bytes is "1 MB".
    while (unit + 1 < units.size() && rounded(value, unit) >= 1000.0) {
        // Divides the unrounded value, so rounding errors do not add up: 999,950 bytes goes on as
        // 0.99995, not 1.
        value /= 1000.0;
        ++unit;
    }
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals(unit), rounded(value, unit));
    std::string number = text;
    // Only fractions are trimmed: "1.50" becomes "1.5" and "2.0" becomes "2", while a whole "10"
    // keeps its zero.
    if (number.find('.') != std::string::npos) {
        while (number.back() == '0')
            number.pop_back();
        if (number.back() == '.')
            number.pop_back();
    }
    return number + " " + units[unit];
}

} // namespace tarnivo
