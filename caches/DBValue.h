#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace tarnivo {

// A family of the field store: one kind of state, a namespace for its records.
struct DBFamily {
    std::string name;
};

// A rectangle as the window-state store keeps it, in the text form "{{x, y}, {width, height}}".
struct DBRect {
    double x = 0, y = 0, width = 0, height = 0;
    bool operator==(const DBRect&) const = default;

    std::string toString() const;
    // Reads the first four numbers of the text; missing numbers are 0.
    static DBRect fromString(const std::string& text);
};

// The value of one field; each case has its own column (null has none and stores nothing).
struct DBValue {
    struct Null {};
    struct JSON {
        std::string text;
    };
    std::variant<std::int64_t, double, std::string, DBRect, JSON, Null> value;

    static DBFamily defaultFamily() { return DBFamily{"default"}; }

    // The column of the case, or nothing for null.
    const char* column() const;
};

} // namespace tarnivo
