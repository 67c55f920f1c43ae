#include "sidebar/SidebarViewModel.h"

#include "core/Preferences.h"
#include "query/FavoriteFolders.h"
#include "sidebar/HistoryController.h"
#include "sidebar/RecentItems.h"
#include "sidebar/SidebarNodeProvider.h"

namespace tarnivo {

SidebarViewModel::SidebarViewModel(DefaultsStore& store) : store(store)
{
    reload();
    // Every change reloads on a later main-queue turn. The observers go with the model, so a closed
    // window leaves none behind.
    auto& center = NotificationCenter::defaultCenter();
    for (const char* name : {Preferences::DidChangeNotification, RecentItems::DidChange, FavoriteFolders::DidChange,
                             SavedSearches::DidChange, HistoryController::ChangedNotification})
        observers.push_back(center.addObserver(
            name, [this](const Notification&) { reload(); }, NotificationCenter::Delivery::mainQueue));
}

SidebarViewModel::~SidebarViewModel()
{
    for (auto id : observers)
        NotificationCenter::defaultCenter().removeObserver(id);
}

void SidebarViewModel::reload()
{
    nodes = SidebarNodeProvider(store).nodes();
    showSidebar = store.boolValue(showSidebarKey);
    changes.notify();
}

void SidebarViewModel::select(const SidebarNode::Ptr& node)
{
    if (!node)
        return;
    if (node->targetURL) {
        RecentItems(store).addPopularItem({*node->targetURL}, true);
        if (delegate)
            delegate->showContentsOfDirectory(*node->targetURL);
        return;
    }
    if (delegate)
        delegate->changeCurrentSearchTextAndSearch(node->query(store), "", true);
}

} // namespace tarnivo
