#pragma once

#include <string_view>

namespace tarnivo {

// Whether path is folder or lies inside it: equal, or folder followed by "/" begins path.
bool pathIsInsideFolder(std::string_view path, std::string_view folder);

// The last name of a path ("/" for the root, the text itself without a "/").
std::string_view lastPathComponent(std::string_view path);

} // namespace tarnivo
