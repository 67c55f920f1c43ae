#pragma once

#include <string>
#include <string_view>

namespace tarnivo {

// The American Soundex code of one word, in its four-character form.
struct Soundex {
    // Empty for a word of fewer than two characters (after trimming spaces and tabs); otherwise the word's
    // first character upper-cased followed by three digits. Pure; safe on any thread.
    static std::string value(std::string_view word);
};

} // namespace tarnivo
