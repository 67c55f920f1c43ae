#pragma once

#include <string_view>

namespace tarnivo {

// The package table: folders whose extension is in it are packages, shown and handled as one item.
// Compared exactly, letter case counting. The one table of the program.
bool isPackageExtension(std::string_view extension);

} // namespace tarnivo
