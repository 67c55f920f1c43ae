#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/DefaultsStore.h"
#include "sidebar/GroupStore.h"

namespace tarnivo {

// What the Groups window shows and does, without Qt: the groups list with its remembered selection
// and the selected group's contents with theirs. Every edit is saved at once through the store. Main
// thread.
class GroupsEditor {
  public:
    static constexpr std::string_view selectionKey = "GroupsVCContent_groupID";
    static constexpr std::string_view showHelpKey = "GroupContentsViewshowHelpView_v3";

    struct Environment {
        GroupStore* store = nullptr;              // the groups edited (required)
        DefaultsStore* defaults = nullptr;        // null: the standard store
        std::function<RegisteredCaches()> caches; // the registered caches in registry order; none when null
    };
    explicit GroupsEditor(Environment environment);

    GroupStore& store() const { return *store_; }
    DefaultsStore& defaults() const { return defaults_; }
    RegisteredCaches caches() const;

    // --- The groups list.
    // When the window opens: the first group (or an id that names none), then the remembered one.
    void windowOpened();
    const std::optional<Uuid>& selectedGroupID() const { return groupID; }
    std::shared_ptr<GroupModel> selectedGroup() const { return store_->load(groupID); }
    // Remembered at once; the contents selection is emptied.
    void selectGroup(std::optional<Uuid> id);
    bool removeGroupEnabled() const { return groupID.has_value(); }
    // "Are you sure you wish to remove the group "<name>"? This cannot be undone." unless the group
    // has no folders; the question answers whether to go on.
    void removeGroup(const std::function<bool(const std::string& question)>& confirm);
    void newGroup();
    // An in-place rename committed; the selection stays.
    void renameGroup(const Uuid& id, std::string name);

    // --- The selected group's contents.
    std::vector<GroupDisplayItem> rows() const;
    const std::set<Uuid>& selectedRows() const { return rowSelection; }
    void selectRows(std::set<Uuid> ids) { rowSelection = std::move(ids); }
    bool showInFileManagerEnabled() const;
    bool removeRowsEnabled() const { return !rowSelection.empty(); }
    bool addEnabled() const { return groupID.has_value(); }
    // The selected folders to show, in the group's order; none when no path of them exists now
    // ("The selected item appears to be unavailable.").
    std::optional<std::vector<std::string>> showInFileManager() const;
    void removeRows();
    // The folders an open panel chose (none when cancelled): the new ones are added and selected.
    void addFolders(const std::optional<std::vector<std::string>>& chosen);
    struct CacheChoice {
        Uuid id;
        std::string title;
        bool enabled; // not yet in the group
    };
    // Every registered cache; empty when none is registered (the menu then shows a disabled "none").
    std::vector<CacheChoice> cacheChoices() const;
    void addCache(const Uuid& id);
    // One dropped item: a folder is added and selected; anything else is ignored.
    void dropped(const std::string& path);

    bool showHelp() const;
    void closeHelp();

  private:
    void rememberSelection();

    Environment environment;
    GroupStore* store_;
    DefaultsStore& defaults_;
    std::optional<Uuid> groupID;
    std::set<Uuid> rowSelection;
};

} // namespace tarnivo
