#pragma once

#include <functional>

#include <QObject>
#include <QPointer>

#include "core/DefaultsStore.h"
#include "core/NotificationCenter.h"
#include "sidebar/SavedSearches.h"

class QAction;
class QMenu;

namespace tarnivo {

// Keeps the saved searches, sorted by name, below the fixed items of the Saved Searches menu,
// between two separators, at once after every change of them or of a setting. Main thread.
class SavedSearchesMenuController final : public QObject {
  public:
    // `menu` holds its `builtInItems` fixed items already.
    SavedSearchesMenuController(QMenu* savedSearchesMenu, int builtInItems,
                                DefaultsStore& store = DefaultsStore::standard());
    ~SavedSearchesMenuController() override;

    // Opens a chosen saved search in the window the menu belongs to.
    std::function<void(const SavedSearchItem& item)> openSavedSearch;
    // Enabled while there is a saved search.
    void setManageSearchesMenuItem(QAction* item);

    void update();

  private:
    QPointer<QMenu> savedSearchesMenu;
    QPointer<QAction> manageSearchesMenuItem;
    const int builtInItems;
    DefaultsStore& store;
    std::vector<NotificationCenter::ObserverID> observers;
};

} // namespace tarnivo
