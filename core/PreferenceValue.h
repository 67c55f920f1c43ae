#pragma once

#include <map>
#include <string>
#include <string_view>

#include "core/DefaultsStore.h"

// Read-only settings, each read afresh from the defaults at every call.
namespace tarnivo::PreferenceValue {

inline constexpr std::string_view sidebarExpandedSectionsKey = "sidebarExpandedSections";
// Section name -> expanded. Anything but a dictionary of Booleans reads as empty.
std::map<std::string, bool> SidebarExpandedSections(const DefaultsStore& store = DefaultsStore::standard());

} // namespace tarnivo::PreferenceValue
