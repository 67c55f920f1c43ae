/*
 * Rebuilds the tail of a menu from the store whenever the saved searches or a preference change.
 * The first `builtInItems` actions stay; update() removes what follows and appends a separator,
 * one action per saved search and, if there were any, a closing separator. The manage item's
 * enabled state is worked out separately, when the menu is about to show.
 */
#include "sidebar/ui/SavedSearchesMenuController.h"

#include <QAction>
#include <QMenu>

#include "core/Preferences.h"
#include "sidebar/ui/SidebarIcons.h"

namespace tarnivo {

SavedSearchesMenuController::SavedSearchesMenuController(QMenu* savedSearchesMenu, int builtInItems,
                                                         DefaultsStore& store)
    : QObject(savedSearchesMenu), savedSearchesMenu(savedSearchesMenu), builtInItems(builtInItems), store(store)
{
    auto& center = NotificationCenter::defaultCenter();
    observers.push_back(center.addObserver(
        SavedSearches::DidChange, [this](const Notification&) { update(); }, NotificationCenter::Delivery::mainQueue));
    observers.push_back(center.addObserver(
        Preferences::DidChangeNotification, [this](const Notification&) { update(); },
        NotificationCenter::Delivery::mainQueue));
    update();
    connect(savedSearchesMenu, &QMenu::aboutToShow, this, [this] {
        if (manageSearchesMenuItem)
            manageSearchesMenuItem->setEnabled(!SavedSearches::load(this->store).empty());
    });
}

SavedSearchesMenuController::~SavedSearchesMenuController()
{
    for (auto id : observers)
        NotificationCenter::defaultCenter().removeObserver(id);
}

void SavedSearchesMenuController::setManageSearchesMenuItem(QAction* item)
{
    manageSearchesMenuItem = item;
}

void SavedSearchesMenuController::update()
{
    if (!savedSearchesMenu)
        return;
    // With 3 fixed items and 2 searches the menu holds 3 + 1 + 2 + 1 = 7 actions, so the next
    // update takes 4 off the end.
    while (savedSearchesMenu->actions().size() > builtInItems) {
        QAction* last = savedSearchesMenu->actions().last();
        savedSearchesMenu->removeAction(last);
        // Separators belong to the menu and search actions to this object; deletion is deferred
        // because an update may run while one of them is still handling its trigger.
        if (last->parent() == savedSearchesMenu || last->parent() == this)
            last->deleteLater();
    }
    savedSearchesMenu->addSeparator();
    SavedSearches searches(store);
    const auto items = searches.menuItems();
    for (const auto& item : items) {
        auto* action = new QAction(symbolIcon(item.image()), QString::fromStdString(item.displayName), this);
        // `item` is captured by value, as `items` ends with this call.
        connect(action, &QAction::triggered, this, [this, item] {
            if (openSavedSearch)
                openSavedSearch(item);
        });
        savedSearchesMenu->addAction(action);
    }
    if (!items.empty())
        savedSearchesMenu->addSeparator();
}

} // namespace tarnivo
