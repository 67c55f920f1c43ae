/*
 * Sets up a stored list of folder paths.
 */
#include "window/RecentLocations.h"

namespace tarnivo {

RecentLocations::RecentLocations(DefaultsStore& store) : PreferencesArray<std::string>(store)
{
    // Key and cap are set before load(), which reads the stored list under that key.
    defaultsKey = "recentLocations";
    maxElements = store.integer("recentItemsMaxCount");
    load();
}

std::optional<std::string> RecentLocations::toRuntimeType(const DefaultsValue& value) const
{
    if (!value.is_string())
        return std::nullopt;
    return value.get<std::string>();
}

} // namespace tarnivo
