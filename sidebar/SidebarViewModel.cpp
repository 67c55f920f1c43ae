/*
 * Keeps one window's sidebar in step with the stored lists and settings, and turns a chosen entry
 * into a folder listing or a search. A notification or a moved section leads to reload(), which
 * rebuilds the nodes from the store and then tells the listeners. Chosen entries go out through
 * the delegate or a callback.
 */
#include "sidebar/SidebarViewModel.h"

#include <algorithm>

#include "core/Preferences.h"
#include "query/FavoriteFolders.h"
#include "sidebar/HistoryController.h"
#include "sidebar/RecentItems.h"
#include "sidebar/SidebarNodeProvider.h"

namespace tarnivo {

SidebarViewModel::SidebarViewModel(DefaultsStore& store,
                                   std::function<void(const std::string& folder)> openInWindow)
    : store(store), openInWindow_(std::move(openInWindow))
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
    // Both fields are set before the listeners are told, so they read the new state.
    nodes = SidebarNodeProvider(store).nodes();
    showSidebar = store.boolValue(showSidebarKey);
    changes.notify();
}

void SidebarViewModel::select(const SidebarNode::Ptr& node)
{
    if (!node)
        return;
    if (node->targetURL) {
        // Recorded before the delegate is looked at, so the place counts even while no window is
        // attached.
        RecentItems(store).addPopularItem({*node->targetURL}, true);
        if (delegate)
            delegate->showContentsOfDirectory(*node->targetURL);
        return;
    }
    if (delegate)
        delegate->changeCurrentSearchTextAndSearch(node->query(store), "", true);
}

void SidebarViewModel::openTarget(const SidebarNode::Ptr& node,
                                  const std::function<void(const std::string& path)>& open)
{
    if (!node || !node->targetURL)
        return;
    RecentItems(store).addPopularItem({*node->targetURL}, true);
    open(*node->targetURL);
}

void SidebarViewModel::openInWindow(const SidebarNode::Ptr& node) const
{
    if (!node || !openInWindow_)
        return;
    if (const auto url = node->url(store))
        openInWindow_(*url);
}

void SidebarViewModel::moveSection(const std::string& key, const std::optional<std::string>& afterKey)
{
    // With the order A, B, C, moving A after C erases A, finds C at index 1 of B, C and inserts at
    // 2: B, C, A.
    SidebarNodeProvider provider(store);
    auto& order = provider.contentOrder;
    const auto moved = std::ranges::find(order, key, &SidebarNodeProvider::Entry::key);
    if (moved != order.end()) {
        // Erasing invalidates `moved`, so its index and the entry are taken first.
        const auto oldIndex = moved - order.begin();
        auto entry = std::move(*moved);
        order.erase(moved);
        auto place = order.begin();
        if (afterKey) {
            place = std::ranges::find(order, *afterKey, &SidebarNodeProvider::Entry::key);
            // The moved section's own key is no longer in the list, so it counts as not found,
            // like an unknown key, and the entry goes back: B of A, B, C returns to index 1.
            place = place == order.end() ? order.begin() + oldIndex : place + 1;
        }
        order.insert(place, std::move(entry));
    }
    provider.saveContentOrder();
    reload();
    Preferences::PostDidChangeNotification();
}

} // namespace tarnivo
