/*
 * Rebuilds a menu from the stored query history, some time after the history changes. A change
 * notification schedules a delayed update(), which empties the menu and fills it again, or puts a
 * hint there while history is off. Chosen entries come back through a single handler on the menu,
 * which passes their text to the callback. The controller is a child of the menu and is deleted
 * with it.
 */
#include "sidebar/ui/HistoryMenuController.h"

#include <QAction>
#include <QMenu>

#include "core/GCDAdditions.h"
#include "core/LogFunc.h"
#include "sidebar/ui/SidebarIcons.h"

namespace tarnivo {

namespace {

// Marks history entries, since Clear and the hint report through the same menu signal.
constexpr const char* entryProperty = "historyEntry";

} // namespace

HistoryMenuController::HistoryMenuController(QMenu* historyMenu, bool historyMenuIsForPopupMenu, DefaultsStore& store)
    : QObject(historyMenu), historyMenu(historyMenu), historyMenuIsForPopupMenu(historyMenuIsForPopupMenu),
      store(store), history(store)
{
    changeObserver = NotificationCenter::defaultCenter().addObserver(
        HistoryController::ChangedNotification, [this](const Notification&) { scheduleUpdate(); },
        NotificationCenter::Delivery::mainQueue);
    // The first fill waits for the delay too, which leaves the owner time to set the callbacks.
    scheduleUpdate();
    // One handler for every entry: long histories make many items.
    connect(historyMenu, &QMenu::triggered, this, [this](QAction* action) {
        if (action->property(entryProperty).toBool() && runQuery)
            runQuery(action->data().toString().toStdString());
    });
}

HistoryMenuController::~HistoryMenuController()
{
    LogFunc("");
    NotificationCenter::defaultCenter().removeObserver(changeObserver);
    // Delayed updates still waiting are cancelled, so none is left to run for a deleted
    // controller.
    for (const auto& operation : pending)
        operation->cancel();
}

void HistoryMenuController::setClearHistoryMenuItem(QAction* item)
{
    clearHistoryMenuItem = item;
    if (!item)
        return;
    connect(item, &QAction::triggered, this, [this] { HistoryController(store).clear(); });
    // The item follows the setting each time a menu holding it opens.
    for (QObject* holder : item->associatedObjects())
        if (auto* menu = qobject_cast<QMenu*>(holder))
            connect(menu, &QMenu::aboutToShow, this, [this] {
                // The item may be deleted while its menu lives on; the guarded pointer is then
                // null.
                if (clearHistoryMenuItem)
                    clearHistoryMenuItem->setEnabled(HistoryController::isEnabled(store));
            });
}

void HistoryMenuController::scheduleUpdate()
{
    // Every change schedules its own rebuild.
    std::erase_if(pending, [](const auto& operation) { return operation->isFinished() || operation->isCancelled(); });
    // Changes at 0.0 and 0.4 s give rebuilds at about 1.0 and 1.4 s. Operations are kept so the
    // destructor can cancel them, and finished ones are dropped above to keep the list short.
    pending.push_back(GCDAdditions::perform(updateDelay, std::nullopt, [self = QPointer(this)] {
        if (self)
            self->update();
    }));
}

void HistoryMenuController::addClearItem(QMenu& menu)
{
    menu.addAction("Clear", this, [this] { HistoryController(store).clear(); });
}

void HistoryMenuController::update()
{
    if (!historyMenu)
        return;
    // This also deletes the previous entries, which the menu owns.
    historyMenu->clear();
    // The pop-up form's button is its own face here: its menu needs no title item.
    if (!historyMenuIsForPopupMenu) {
        addClearItem(*historyMenu);
        historyMenu->addSeparator();
    }
    if (!HistoryController::isEnabled(store)) {
        auto* hint = historyMenu->addAction(disabledHint);
        // Decided at rebuild time: a callback set later makes the hint clickable from the next
        // rebuild on, and until then it is a disabled line.
        if (showHistoryPreferences)
            connect(hint, &QAction::triggered, this, [this] { showHistoryPreferences(); });
        else
            hint->setEnabled(false);
        return;
    }
    // Every entry, newest first: the history's own cap bounds the menu.
    QList<QAction*> entries;
    for (const auto& item : history.displayItems()) {
        auto* action = new QAction(symbolIcon(item.image()), QString::fromStdString(item.queryString), historyMenu);
        // The handler reads the query from here, so the visible text is just a label.
        action->setData(QString::fromStdString(item.queryString));
        action->setProperty(entryProperty, true);
        entries.append(action);
    }
    historyMenu->addActions(entries);
    // The pop-up form has Clear below the entries, the other form above them.
    if (historyMenuIsForPopupMenu) {
        historyMenu->addSeparator();
        addClearItem(*historyMenu);
    }
}

} // namespace tarnivo
