#pragma once

#include <memory>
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

    explicit SidebarViewModel(DefaultsStore& store = DefaultsStore::standard());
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

    DefaultsStore& defaults() const { return store; }

  private:
    DefaultsStore& store;
    std::vector<NotificationCenter::ObserverID> observers;
};

} // namespace tarnivo
