/*
 * Copies the stored dictionary of section states into a typed map, which comes back empty when
 * nothing usable is stored.
 */
#include "core/PreferenceValue.h"

namespace tarnivo::PreferenceValue {

std::map<std::string, bool> SidebarExpandedSections(const DefaultsStore& store)
{
    std::map<std::string, bool> sections;
    auto stored = store.dictionary(sidebarExpandedSectionsKey);
    if (!stored)
        return sections;
    for (auto it = stored->begin(); it != stored->end(); ++it) {
        // One entry of another type discards the entries already copied as well.
        if (!it.value().is_boolean())
            return {};
        sections[it.key()] = it.value().get<bool>();
    }
    return sections;
}

} // namespace tarnivo::PreferenceValue
