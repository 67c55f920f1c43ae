#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tarnivo {

// The desktop's own settings (GSettings), read where its schemas are installed. `schemaFolder` names a
// folder of compiled schemas to look in instead of the system's; none when the schema or key is missing
// or holds another type.
std::optional<bool> desktopBooleanSetting(const char* schemaId, const char* key,
                                          const std::filesystem::path& schemaFolder = {});
std::optional<std::string> desktopStringSetting(const char* schemaId, const char* key,
                                                const std::filesystem::path& schemaFolder = {});

} // namespace tarnivo
