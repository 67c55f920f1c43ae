#pragma once

#include <string>
#include <string_view>

namespace tarnivo {

// Case, diacritic and width insensitive form of a text, for comparing names in the current locale.
std::string foldCI(std::string_view text);

// Diacritic and width insensitive form of a text; letter case is kept.
std::string foldDiacriticsAndWidth(std::string_view text);

} // namespace tarnivo
