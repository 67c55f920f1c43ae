#pragma once

#include <string>

namespace tarnivo {

// An error from the edge of the platform: where it came from ("POSIX", "ICU", ...), its code in that
// domain and a readable description.
struct Error {
    std::string domain;
    int code = 0;
    std::string message;

    // A "POSIX" error for `code` (an errno value): "<what>: <strerror text>".
    static Error posix(int code, const std::string& what);

    bool operator==(const Error&) const = default;
};

} // namespace tarnivo
