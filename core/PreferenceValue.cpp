#include "core/PreferenceValue.h"

namespace tarnivo::PreferenceValue {

bool SidebarShouldShowSidebar(const DefaultsStore& store)
{
    return store.boolValue("sidebarShouldShowSidebar");
}

bool SidebarShouldShowSavedSearches(const DefaultsStore& store)
{
    return store.boolValue("sidebarShouldShowSavedSearches");
}

bool SidebarShouldShowChanged(const DefaultsStore& store)
{
    return store.boolValue("sidebarShouldShowChanged");
}

bool SidebarShouldShowDownloads(const DefaultsStore& store)
{
    return store.boolValue("sidebarShouldShowDownloads");
}

bool SidebarShouldShowHistory(const DefaultsStore& store)
{
    return store.boolValue("sidebarShouldShowHistory");
}

bool SidebarShouldShowQuickFolders(const DefaultsStore& store)
{
    return store.boolValue("sidebarShouldShowQuickFolders");
}

bool SidebarShouldShowPopular(const DefaultsStore& store)
{
    return store.boolValue("sidebarShouldShowPopular");
}

bool InspectorShouldShow(const DefaultsStore& store)
{
    return store.boolValue("inspectorShouldShow");
}

bool DiacriticInsensitiveSearch(const DefaultsStore& store)
{
    return store.boolValue("diacriticInsensitiveSearch");
}

std::map<std::string, bool> SidebarExpandedSections(const DefaultsStore& store)
{
    std::map<std::string, bool> sections;
    auto stored = store.dictionary("sidebarExpandedSections");
    if (!stored)
        return sections;
    for (auto it = stored->begin(); it != stored->end(); ++it) {
        if (!it.value().is_boolean())
            return {};
        sections[it.key()] = it.value().get<bool>();
    }
    return sections;
}

} // namespace tarnivo::PreferenceValue
