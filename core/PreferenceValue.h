#pragma once

#include <map>
#include <string>

#include "core/DefaultsStore.h"

// Read-only settings, each read afresh from the defaults at every call.
namespace tarnivo::PreferenceValue {

bool SidebarShouldShowSidebar(const DefaultsStore& store = DefaultsStore::standard());
bool SidebarShouldShowSavedSearches(const DefaultsStore& store = DefaultsStore::standard());
bool SidebarShouldShowChanged(const DefaultsStore& store = DefaultsStore::standard());
bool SidebarShouldShowDownloads(const DefaultsStore& store = DefaultsStore::standard());
bool SidebarShouldShowHistory(const DefaultsStore& store = DefaultsStore::standard());
bool SidebarShouldShowQuickFolders(const DefaultsStore& store = DefaultsStore::standard());
bool SidebarShouldShowPopular(const DefaultsStore& store = DefaultsStore::standard());
// Not registered: false when absent.
bool InspectorShouldShow(const DefaultsStore& store = DefaultsStore::standard());
bool DiacriticInsensitiveSearch(const DefaultsStore& store = DefaultsStore::standard());
// Section name -> expanded. Anything but a dictionary of Booleans reads as empty.
std::map<std::string, bool> SidebarExpandedSections(const DefaultsStore& store = DefaultsStore::standard());

} // namespace tarnivo::PreferenceValue
