#pragma once

#include "core/PreferencesArray.h"

#include <string>

namespace tarnivo {

// The folders most recently picked as places to search, newest first, under "recentLocations", capped
// by "recentItemsMaxCount" as it reads when the object is made. Elements are POSIX paths; stored
// elements that are not strings are skipped.
class RecentLocations final : public PreferencesArray<std::string> {
  public:
    explicit RecentLocations(DefaultsStore& store = DefaultsStore::standard());

    DefaultsValue toSaveType(const std::string& path) const override { return DefaultsValue(path); }
    std::optional<std::string> toRuntimeType(const DefaultsValue& value) const override;
};

} // namespace tarnivo
