#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ChangeObservers.h"
#include "core/DefaultsStore.h"
#include "core/NotificationCenter.h"
#include "sidebar/SidebarNode.h"

namespace tarnivo {

// What a chosen sidebar entry asks of its window.
class SidebarViewModelDelegate {
  public:
    virtual ~SidebarViewModelDelegate() = default;
    // Lists the folder's contents in the window.
    virtual void showContentsOfDirectory(const std::string& path) = 0;
    // Puts the text into the query field and searches, in the window's current location when
    // `locationName` is empty.
    virtual void changeCurrentSearchTextAndSearch(const std::string& query, const std::string& locationName,
                                                  bool performSearch) = 0;
};

// The sidebar of one query window: its sections, rebuilt on the next main-queue turn after any change
// of the user's lists or of a setting, and what a chosen entry does. Main thread.
class SidebarViewModel {
  public:
    static constexpr std::string_view showSidebarKey = "sidebarShouldShowSidebar";

    // `openInWindow` opens a folder in a file browser window; null: entries offer no such command.
    explicit SidebarViewModel(DefaultsStore& store = DefaultsStore::standard(),
                              std::function<void(const std::string& folder)> openInWindow = nullptr);
    ~SidebarViewModel();
    SidebarViewModel(const SidebarViewModel&) = delete;
    SidebarViewModel& operator=(const SidebarViewModel&) = delete;

    // The top-level sections; told through `changes` at every reload.
    std::vector<SidebarNode::Ptr> nodes;
    bool showSidebar = true;
    // Set by the window when it first shows; null before and after.
    SidebarViewModelDelegate* delegate = nullptr;
    ChangeObservers changes;

    void reload();
    // A place is recorded as a recent item and listed in the window; any other entry runs its query.
    void select(const SidebarNode::Ptr& node);
    // A double click: a place is recorded as a recent item and handed to `open`; other entries do nothing.
    void openTarget(const SidebarNode::Ptr& node, const std::function<void(const std::string& path)>& open);
    bool canOpenInWindow() const { return bool(openInWindow_); }
    // The entry's folder in a file browser window, when it has one.
    void openInWindow(const SidebarNode::Ptr& node) const;
    // Moves the section of `key` right after the section of `afterKey`, or to the front without one,
    // stores the order and tells every window. A key of no section, or a section moved after itself,
    // leaves the order as it was.
    void moveSection(const std::string& key, const std::optional<std::string>& afterKey);

    DefaultsStore& defaults() const { return store; }

  private:
    DefaultsStore& store;
    const std::function<void(const std::string& folder)> openInWindow_;
    std::vector<NotificationCenter::ObserverID> observers;
};

} // namespace tarnivo
