#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Error.h"
#include "core/Result.h"

namespace tarnivo::LoginItems {

// A program started at login: an XDG autostart entry, "$XDG_CONFIG_HOME/autostart/<identifier>.desktop".
Result<std::filesystem::path> autostartFile(std::string_view identifier);

// The Exec value that runs `argv` as it is: arguments with reserved characters quoted, '"', '`', '$'
// and '\' escaped inside quotes, '%' doubled, then backslashes escaped for the string value. None when
// an argument cannot be written (not UTF-8, or a control character).
std::optional<std::string> execValue(const std::vector<std::string>& argv);

// Writes the entry (atomically: readers see the old file or the new one) that starts `program`.
// Absent on success.
std::optional<Error> registerItem(std::string_view identifier, std::string_view name,
                                  const std::filesystem::path& program);
// Removes the entry; one that is not there counts as removed.
std::optional<Error> unregisterItem(std::string_view identifier);

} // namespace tarnivo::LoginItems
