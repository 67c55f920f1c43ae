#pragma once

#include "core/Error.h"
#include "core/Result.h"

#include <optional>
#include <string>
#include <vector>

namespace tarnivo {

// An item's tags live in its "user.xdg.tags" extended attribute: the names in order, separated by ",".
inline constexpr const char* tagsAttributeName = "user.xdg.tags";

// The tag names of an item (links not followed), in stored order; empty when it has none or its file
// system keeps no user attributes. An error when the item cannot be read.
Result<std::vector<std::string>> tagNames(const std::string& path);

// Replaces the item's tags; an empty list removes the attribute. A name that is empty or holds a ","
// cannot be stored and gives an EINVAL error without changing the item.
std::optional<Error> setTagNames(const std::string& path, const std::vector<std::string>& names);

} // namespace tarnivo
