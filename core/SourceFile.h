#pragma once

#include <string>
#include <string_view>

namespace tarnivo {

// The last path component of a source-file path, without ".cpp" or ".h" when it ends with one:
// ".../UINodeModel.cpp" gives "UINodeModel". Used by queue names and log lines.
std::string sourceFileBaseName(std::string_view filePath);

} // namespace tarnivo
