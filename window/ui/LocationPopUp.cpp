/*
 * Shows the controller's location menu as a combo box and passes the user's picks back to it. The
 * controller owns the menu; each change it announces rebuilds the items and shortcuts in render.
 * Picks travel by position, so combo rows and menu entries must stay in step.
 */
#include "window/ui/LocationPopUp.h"

#include "core/ui/Images.h"
#include "window/ui/FolderChooser.h"

#include <QAction>
#include <QFileIconProvider>
#include <QPointer>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QTimer>

namespace tarnivo {

namespace {

// A symbol takes precedence over a path's icon; with neither, the item has none.
QIcon iconOf(const LocationMenuItem& item)
{
    if (!item.iconSymbol.empty())
        return Images::loadSymbol(item.iconSymbol, "folder");
    if (!item.iconPath.empty())
        return QFileIconProvider().icon(QFileInfo(QString::fromStdString(item.iconPath)));
    return {};
}

} // namespace

LocationPopUp::LocationPopUp(QWidget* parent, LocationPopupController::Environment environment) : QComboBox(parent)
{
    setObjectName("searchLocationPopup");
    setAccessibleName("searchLocationPopup");
    setIconSize(QSize(16, 16));
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    if (!environment.chooser)
        environment.chooser = std::make_shared<FolderChooser>(this);
    controller_ = LocationPopupController::create(std::move(environment));
    observer = controller_->menuObservers.add([this] { render(); });
    connect(this, &QComboBox::activated, this, &LocationPopUp::pickLater);
    // Comes last, so that the observer already sees changes made during setup.
    controller_->setup();
}

LocationPopUp::~LocationPopUp()
{
    dispose();
}

// Runs again from the destructor after an earlier call; the reset keeps the observer from being
// removed twice.
void LocationPopUp::dispose()
{
    if (observer)
        controller_->menuObservers.remove(*observer);
    observer.reset();
    controller_->dispose();
}

// After the menu has closed: an action may rebuild the items or open the chooser modally.
void LocationPopUp::pickLater(int index)
{
    // With this as context, the pick is dropped if the pop-up is destroyed first.
    QTimer::singleShot(0, this, [this, index] { controller_->pick(std::size_t(index)); });
}

void LocationPopUp::render()
{
    // Clearing and refilling would otherwise emit index changes nobody chose.
    const QSignalBlocker blocker(this);
    clear();
    // Leftover actions would make the same shortcut ambiguous.
    for (QAction* action : shortcuts)
        delete action;
    shortcuts.clear();
    const LocationMenu& menu = controller_->menu();
    auto* items = qobject_cast<QStandardItemModel*>(model());
    for (std::size_t i = 0; i < menu.size(); ++i) {
        const LocationMenuItem& item = menu[i];
        // A stored menu keeps its separators as empty titles.
        if (item.kind == LocationMenuItem::Kind::separator || (item.kind == LocationMenuItem::Kind::plain && item.title.empty())) {
            // A separator takes up a row, which keeps combo index and menu index equal.
            insertSeparator(count());
            continue;
        }
        addItem(iconOf(item), QString::fromStdString(item.title + item.suffix));
        if (!item.enabled && items)
            items->item(count() - 1)->setEnabled(false);
        if (item.keyEquivalent && !item.keyEquivalent->empty()) {
            auto* action = new QAction(this);
            // A key "f" becomes "Ctrl+F".
            action->setShortcut(QKeySequence(QString("Ctrl+") + QString::fromStdString(*item.keyEquivalent).toUpper()));
            action->setShortcutContext(Qt::WindowShortcut);
            connect(action, &QAction::triggered, this, [this, i] { pickLater(int(i)); });
            addAction(action);
            shortcuts.push_back(action);
        }
    }
    // -1 leaves the box without a current item.
    setCurrentIndex(menu.selectedIndex() ? int(*menu.selectedIndex()) : -1);
}

} // namespace tarnivo
