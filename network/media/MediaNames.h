#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarnivo {

// Text rules the catalogue applies to file names.
std::string nameLowercased(std::string_view text);
std::string nameUppercased(std::string_view text);
// Whether a character's first scalar is punctuation (categories Pc, Pd, Ps, Pe, Pi, Pf, Po), or a
// decimal digit (Nd).
bool startsWithPunctuation(std::string_view character);
bool startsWithDecimalDigit(std::string_view character);
// White space or a line break (Z*, U+0009-U+000D, U+0085).
bool startsWithWhiteSpace(std::string_view character);
// The user-perceived characters of a text, in order.
std::vector<std::string> characters(std::string_view text);

} // namespace tarnivo
