#pragma once

#include <string>
#include <string_view>

namespace tarnivo {

// Unicode case folding of a name for "contains, letter case ignored" tests; ASCII text takes a fast path.
std::string foldForNameSearch(std::string_view text);

} // namespace tarnivo
