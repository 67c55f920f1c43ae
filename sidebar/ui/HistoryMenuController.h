#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QObject>
#include <QPointer>

#include "core/DefaultsStore.h"
#include "core/Operation.h"
#include "sidebar/HistoryController.h"

class QAction;
class QMenu;

namespace tarnivo {

// Fills the History menu (or, in its pop-up form, a query window's history pop-up) with the newest
// entries of the history, newest first, 1.0 s after each change. Choosing an entry runs it through `runQuery`. Main thread.
class HistoryMenuController final : public QObject {
  public:
    static constexpr double updateDelay = 1.0;
    static constexpr const char* disabledHint = "To enable history: Preferences -> General -> Keep History";

    HistoryMenuController(QMenu* historyMenu, bool historyMenuIsForPopupMenu,
                          DefaultsStore& store = DefaultsStore::standard());
    ~HistoryMenuController() override;

    // Runs an entry's text in the window the menu belongs to.
    std::function<void(const std::string& query)> runQuery;
    // Opens the settings that hold the history's switch; the hint item is shown only when set.
    std::function<void()> showHistoryPreferences;
    // An item outside the rebuilt menu, already in its menu, that clears the history: enabled, each
    // time its menu opens, while history is on.
    void setClearHistoryMenuItem(QAction* item);

    void update();

  private:
    void addClearItem(QMenu& menu);
    void scheduleUpdate();

    QPointer<QMenu> historyMenu;
    QPointer<QAction> clearHistoryMenuItem;
    const bool historyMenuIsForPopupMenu;
    DefaultsStore& store;
    HistoryController history;
    NotificationCenter::ObserverID changeObserver;
    std::vector<std::shared_ptr<Operation>> pending;
};

} // namespace tarnivo
