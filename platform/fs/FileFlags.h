#pragma once

#include <functional>
#include <optional>
#include <string>

namespace tarnivo {

// Whether the item's immutable flag is set (what file managers show as locked), links not followed; none
// when the flag cannot be read (the item is gone, unreadable, not a file or folder, or its file system
// keeps no such flag).
std::optional<bool> isUserImmutable(const std::string& path);

// The flag reader that commands call, replaceable in tests.
using ImmutableFlagReader = std::function<std::optional<bool>(const std::string& path)>;

} // namespace tarnivo
