/*
 * Carries out the window's commands on two pieces of state, the selected group's id and the set of
 * selected row ids. The group itself is looked up in the store by id for each command, so an id
 * that names no group turns the command into a no-op or an empty result. Edits change the group in
 * place and then save the store, while a change of group is written to the defaults at once and
 * empties the row selection.
 */
#include "sidebar/GroupsEditor.h"

#include <algorithm>
#include <filesystem>

namespace tarnivo {

namespace {

std::string selectionText(const std::optional<Uuid>& id)
{
    if (!id)
        return "";
    auto text = id->toString();
    // The parameter is an unsigned char because toupper is undefined for negative values.
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

bool existsNow(const std::string& path)
{
    std::error_code error;
    // The link itself is tested, so a link whose target is gone still counts as existing. A failed
    // query gives an unknown status, which counts as not existing, and nothing is thrown.
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

} // namespace

// The parameter is moved from first and hides the member of the same name, so the other
// initialisers read this->environment. That needs environment to stay declared before store_ and
// defaults_.
GroupsEditor::GroupsEditor(Environment environment)
    : environment(std::move(environment)), store_(this->environment.store),
      defaults_(this->environment.defaults ? *this->environment.defaults : DefaultsStore::standard())
{
}

RegisteredCaches GroupsEditor::caches() const
{
    return environment.caches ? environment.caches() : RegisteredCaches{};
}

void GroupsEditor::windowOpened()
{
    // The button bar's choice first, then the remembered one, so a remembered choice wins.
    const auto stored = defaults_.string(selectionKey);
    // This call already overwrites the remembered choice, which is why it was read above. With no
    // groups the random id gives groupID a value although selectedGroup() finds nothing.
    selectGroup(store_->content.empty() ? Uuid::random() : store_->content.front()->id);
    if (stored)
        selectGroup(Uuid::fromString(*stored));
}

void GroupsEditor::selectGroup(std::optional<Uuid> id)
{
    groupID = id;
    // Row ids belong to the contents of the group shown before, so they must not outlive the
    // switch.
    rowSelection.clear();
    rememberSelection();
}

void GroupsEditor::rememberSelection()
{
    defaults_.set(selectionKey, selectionText(groupID));
}

void GroupsEditor::removeGroup(const std::function<bool(const std::string& question)>& confirm)
{
    auto group = selectedGroup();
    if (!group)
        return;
    if (!group->urls.empty() &&
        !confirm("Are you sure you wish to remove the group \"" + group->name + "\"? This cannot be undone."))
        return;
    // The local pointer keeps the group alive, and with it the id passed by reference, while the
    // store erases its own pointer.
    store_->removeGroup(group->id);
    selectGroup(std::nullopt);
}

void GroupsEditor::newGroup()
{
    selectGroup(store_->newGroup()->id);
}

void GroupsEditor::renameGroup(const Uuid& id, std::string name)
{
    // A rename that arrives after its group was removed finds nothing and saves nothing.
    if (auto group = store_->load(id)) {
        group->name = std::move(name);
        store_->save();
    }
}

std::vector<GroupDisplayItem> GroupsEditor::rows() const
{
    auto group = selectedGroup();
    return group ? group->displayItems(caches()) : std::vector<GroupDisplayItem>{};
}

bool GroupsEditor::showInFileManagerEnabled() const
{
    if (rowSelection.size() >= 2)
        return true;
    if (rowSelection.size() != 1)
        return false;
    // A single row must be a folder: the id of a cache row is not among the entries' ids.
    auto group = selectedGroup();
    return group && std::ranges::any_of(group->urls,
                                        [&](const URLID& entry) { return rowSelection.contains(entry.id); });
}

std::optional<std::vector<std::string>> GroupsEditor::showInFileManager() const
{
    std::vector<std::string> paths;
    if (auto group = selectedGroup())
        for (const auto& entry : group->urls)
            if (rowSelection.contains(entry.id))
                paths.push_back(entry.path());
    // One existing path is enough for the whole selection to be returned, missing paths included.
    // With no folder selected the list is empty, for which none_of is true, so the result is none
    // as well.
    if (std::ranges::none_of(paths, existsNow))
        return std::nullopt;
    return paths;
}

void GroupsEditor::removeRows()
{
    auto group = selectedGroup();
    if (!group)
        return;
    // The set may mix folder and cache ids, as remove() takes both. It is cleared only after
    // remove() has read it.
    group->remove(rowSelection);
    store_->save();
    rowSelection.clear();
}

void GroupsEditor::addFolders(const std::optional<std::vector<std::string>>& chosen)
{
    auto group = selectedGroup();
    if (!group)
        return;
    // Only new entries become selected: choosing A and B when A is already in the group selects B
    // alone. A cancelled panel empties the selection.
    rowSelection = chosen ? group->add(*chosen) : std::set<Uuid>{};
    store_->save();
}

std::vector<GroupsEditor::CacheChoice> GroupsEditor::cacheChoices() const
{
    auto group = selectedGroup();
    // A copy, so the search below does not depend on the group. Without a group, or before its
    // first cache, the list is empty and every choice is enabled.
    const auto named = group && group->cacheIDs ? *group->cacheIDs : std::vector<Uuid>{};
    std::vector<CacheChoice> choices;
    for (const auto& cache : caches())
        choices.push_back(CacheChoice{cache->id(), cache->displayName(),
                                      std::ranges::find(named, cache->id()) == named.end()});
    return choices;
}

void GroupsEditor::addCache(const Uuid& id)
{
    if (auto group = selectedGroup()) {
        group->addCaches({id});
        store_->save();
    }
}

void GroupsEditor::dropped(const std::string& path)
{
    // A link is not followed: only a folder itself joins a group.
    std::error_code error;
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(path, error)))
        return;
    if (auto group = selectedGroup()) {
        // Dropping a folder the group already holds adds nothing and leaves no row selected.
        rowSelection = group->add({path});
        store_->save();
    }
}

bool GroupsEditor::showHelp() const
{
    auto stored = defaults_.storedObject(showHelpKey);
    // Help shows unless a stored boolean says false; a missing value or one of another type counts
    // as true.
    return !stored || !stored->is_boolean() || stored->get<bool>();
}

void GroupsEditor::closeHelp()
{
    defaults_.set(showHelpKey, false);
}

} // namespace tarnivo
