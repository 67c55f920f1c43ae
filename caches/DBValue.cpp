/*
 * Turns rectangles into their stored text and back, and names the column for a field value by the
 * variant case it holds.
 */
#include "caches/DBValue.h"

#include <cstdio>
#include <cstdlib>

namespace tarnivo {

namespace {
std::string number(double v)
{
    char buf[64];
    // Fifteen significant digits hide binary rounding noise: 0.1 is written as 0.1, and 100.0 as
    // 100.
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}
} // namespace

std::string DBRect::toString() const
{
    return "{{" + number(x) + ", " + number(y) + "}, {" + number(width) + ", " + number(height) + "}}";
}

DBRect DBRect::fromString(const std::string& text)
{
    double values[4] = {0, 0, 0, 0};
    const char* p = text.c_str();
    for (double& v : values) {
        while (*p && !(*p == '-' || *p == '+' || *p == '.' || (*p >= '0' && *p <= '9')))
            ++p;
        if (!*p)
            break;
        char* end = nullptr;
        v = std::strtod(p, &end);
        // A lone sign or dot is no number and leaves end at p; stepping one character on keeps the
        // scan moving.
        p = end == p ? p + 1 : end;
    }
    return DBRect{values[0], values[1], values[2], values[3]};
}

const char* DBValue::column() const
{
    switch (value.index()) {
    case 0:
        return "valueInt";
    case 1:
        return "valueDouble";
    case 2:
        return "valueString";
    case 3:
        return "NSStringFromRect";
    case 4:
        return "JSON";
    default:
        return nullptr;
    }
}

} // namespace tarnivo
