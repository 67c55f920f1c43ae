#pragma once

#include <string_view>

namespace tarnivo {

// The package table: folders whose extension is in it are packages, shown and handled as one item.
// Compared without regard to the case of ASCII letters, as the type table reads extensions (a
// "Notes.RTFD" is a rich-text document as "Notes.rtfd" is). The one table of the program.
bool isPackageExtension(std::string_view extension);

} // namespace tarnivo
