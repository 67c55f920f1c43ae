#pragma once

#include <string_view>

namespace tarnivo {

// Folders whose extension is in this table are packages: shown and handled as one item. Compared
// exactly, letter case counting.
bool isPackageExtension(std::string_view extension);

} // namespace tarnivo
