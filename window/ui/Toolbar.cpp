/*
 * Builds a query window's toolbar from a list of identifiers kept in the defaults, together with
 * the dialog that edits the list and the window's View menu. rebuild() reads the list and
 * addItem() makes each entry, wiring it to the callbacks and menus in `parts`. customize() hands
 * the current list to the dialog; on acceptance setItems() saves the result and rebuilds from it.
 * The dialog keeps its state in the two list widgets: each edit reads the identifiers out, changes
 * them and fills both lists again. Buttons with menus also get an accessibility interface of their
 * own, whose factory has to be installed before they are made.
 */
#include "window/ui/Toolbar.h"

#include "core/ui/Images.h"
#include "results/ColumnKeys.h"
#include "window/ToolbarItems.h"

#include "results/ui/SmallControls.h"
#include "window/ui/SharingMenu.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tarnivo {

namespace {

QString qs(std::string_view text)
{
    // The length is passed because a string_view need not end in a null character.
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace

namespace {

QString titleOf(const std::string& identifier)
{
    if (identifier == flexibleSpaceIdentifier)
        return "Flexible Space";
    if (identifier == spaceIdentifier)
        return "Space";
    const auto item = toolbarItem(identifier);
    // An identifier without an item is shown as it is, so its row in the dialog still has a
    // readable title and can be removed.
    return item ? qs(item->label) : qs(identifier);
}

QIcon symbolOf(const std::string& identifier)
{
    const auto item = toolbarItem(identifier);
    return item ? Images::loadSymbol(item->symbol) : QIcon();
}

// A toolbar button with a menu, as assistive technology sees it. Qt offers a button whose menu opens on
// a press no action, and leaves the menu, a pop-up, out of the tree: here it is pressed like any other
// button, and its menu is its child.
class MenuButtonAccessible final : public QAccessibleWidget {
  public:
    explicit MenuButtonAccessible(QToolButton* button) : QAccessibleWidget(button, QAccessible::ButtonMenu) {}

    QString text(QAccessible::Text which) const override
    {
        // An accessible name that was set wins. Otherwise the button's text serves without its
        // mnemonic marks: "&Share" is read as "Share". text() returns a copy, so the button itself
        // is unchanged.
        if (which == QAccessible::Name && button()->accessibleName().isEmpty())
            return button()->text().remove('&');
        return QAccessibleWidget::text(which);
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.hasPopup = true;
        state.pressed = button()->isDown();
        return state;
    }
    // childCount(), child() and indexOfChild() all ask menu() at the time of the call, so they
    // agree even if the action gains or loses its menu later: one child at index 0, or none.
    int childCount() const override { return menu() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override
    {
        return index == 0 && menu() ? QAccessible::queryAccessibleInterface(menu()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // The objects are compared, not the interfaces. Without the test of menu(), a child that
        // has no object would match a button that has no menu.
        return child && menu() && child->object() == menu() ? 0 : -1;
    }
    QStringList actionNames() const override
    {
        return button()->isEnabled() ? QStringList{pressAction(), showMenuAction()} : QStringList{};
    }
    void doAction(const QString& name) override
    {
        // The state is tested again here, since the button may have been disabled after its action
        // names were read.
        if (!button()->isEnabled() || (name != pressAction() && name != showMenuAction()))
            return;
        // A press of a button that pops up at once opens its menu, as a click does. The menu runs a loop
        // of its own until it closes: after this call has answered.
        if (name == pressAction() && button()->popupMode() != QToolButton::InstantPopup)
            QMetaObject::invokeMethod(button(), &QToolButton::click, Qt::QueuedConnection);
        else
            QMetaObject::invokeMethod(button(), &QToolButton::showMenu, Qt::QueuedConnection);
    }

  private:
    // The cast holds because the constructor accepts nothing but a QToolButton.
    QToolButton* button() const { return static_cast<QToolButton*>(widget()); }
    QMenu* menu() const
    {
        // The menu belongs to the button's default action, the same place the factory below looks.
        // Null is a normal answer, which the callers check for.
        const QAction* action = button()->defaultAction();
        return action ? action->menu() : nullptr;
    }
};

// The buttons of a toolbar's actions that hold a menu when the button is made.
QAccessibleInterface* menuButtonAccessible(const QString& className, QObject* object)
{
    // Null declines the object and leaves it to Qt's other factories, so tool buttons outside a
    // toolbar or without a menu keep Qt's own interface.
    if (className != QLatin1String("QToolButton"))
        return nullptr;
    auto* button = static_cast<QToolButton*>(object);
    if (!qobject_cast<QToolBar*>(button->parentWidget()) || !button->defaultAction() ||
        !button->defaultAction()->menu())
        return nullptr;
    return new MenuButtonAccessible(button);
}

} // namespace

void installMenuButtonAccessibility()
{
    // Qt keeps one list of accessibility factories, each entry once, and empties it when its application
    // object goes.
    QAccessible::installFactory(menuButtonAccessible);
}

void popUpAtOnce(QToolBar& toolbar, QAction* action, bool plain)
{
    // The toolbar makes the button when the action is added, so this has to be called after
    // addAction(). An action that is not in the toolbar, or whose widget is no tool button, is
    // left alone.
    auto* button = qobject_cast<QToolButton*>(toolbar.widgetForAction(action));
    if (!button)
        return;
    button->setPopupMode(QToolButton::InstantPopup);
    if (plain)
        button->setStyleSheet("QToolButton::menu-indicator { image: none; width: 0px; }");
}

QMenu* buttonMenu(const QString& title, QWidget* parent)
{
    auto* menu = new QMenu(title, parent);
    // The invisible entry takes index 0, which a menu attached with `keepsFirstItem` leaves in
    // place: with three entries, SharingMenuController removes indexes 2 and 1 and stops.
    menu->addAction(title)->setVisible(false);
    return menu;
}

QueryWindowToolbar::QueryWindowToolbar(QueryWindowToolbarActions parts, DefaultsStore& defaults, QWidget* parent)
    : QToolBar(parent), parts(std::move(parts)), defaults(defaults)
{
    // Must precede rebuild(), so that the factory is known when the first buttons are made. In
    // this body `parts` names the parameter, already moved from; the methods called from here use
    // the member.
    installMenuButtonAccessibility();
    setObjectName(qs(queryWindowToolbarIdentifier));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setMovable(false);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The menu can live on the stack because exec() returns only once it has closed.
        QMenu menu;
        menu.addAction(QString::fromUtf8("Customize Toolbar\u2026"), this, [this] { customize(); });
        menu.exec(mapToGlobal(at));
    });
    rebuild();
}

QueryWindowToolbar::~QueryWindowToolbar() = default;

void QueryWindowToolbar::rebuild()
{
    // clear() takes the actions off the toolbar but does not delete them; `helpers` lists what
    // addItem() made and this toolbar must delete. Sharing menus deleted here need no detaching,
    // as SharingMenuController holds them through QPointer and skips those that are gone.
    clear();
    for (QObject* made : helpers)
        delete made;
    helpers.clear();
    shown = toolbarIdentifiers(defaults);
    for (const std::string& identifier : shown)
        addItem(identifier);
    // Has to follow the loop: addItem() gives the hover item its fixed symbol, and this replaces
    // it with the one for the current state.
    updateHoverPreviewItem();
}

QAction* QueryWindowToolbar::item(std::string_view identifier) const
{
    // Matches the object name that addItem() sets. Spaces of one kind share a name, so for them
    // the first one is returned.
    for (QAction* action : QToolBar::actions())
        if (action->objectName().toStdString() == identifier)
            return action;
    return nullptr;
}

void QueryWindowToolbar::addItem(const std::string& identifier)
{
    if (identifier == flexibleSpaceIdentifier || identifier == spaceIdentifier) {
        auto* space = new QWidget(this);
        if (identifier == flexibleSpaceIdentifier)
            space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        else
            space->setFixedWidth(16);
        // The action goes with the space it holds.
        QAction* holder = addWidget(space);
        holder->setObjectName(qs(identifier));
        helpers.push_back(holder);
        return;
    }
    // An identifier without an item adds nothing to the toolbar.
    const auto made = toolbarItem(identifier);
    if (!made)
        return;
    auto* action = new QAction(Images::loadSymbol(made->symbol), qs(made->label), this);
    helpers.push_back(action);
    action->setObjectName(qs(made->identifier));
    action->setToolTip(made->toolTip.empty() ? qs(made->label) : qs(made->toolTip));
    QMenu* menu = nullptr;
    // An item whose callback or menu is missing still takes its place but is disabled. Its signal
    // may be connected all the same: a disabled action is not triggered, so the empty function is
    // not called.
    bool enabled = true;
    if (identifier == "quicklook") {
        // A menu button that acts at once on its one item.
        menu = new QMenu(qs(made->label), this);
        enabled = bool(parts.quickLook);
        if (enabled)
            menu->addAction(qs(made->label), this, [this] { parts.quickLook(); });
        new CancelTrackingMenuDelegate(menu, menu);
    } else if (identifier == "actions") {
        menu = buttonMenu(qs(made->label), this);
        enabled = parts.selectionCommands != nullptr;
        (new PopupButtonMenuCopier(menu, parts.selectionCommands, menu))->delegate = parts.selection;
    } else if (identifier == "sharing") {
        menu = buttonMenu(qs(made->label), this);
        enabled = parts.sharing != nullptr;
        if (parts.sharing)
            parts.sharing->attach(menu, true);
    } else if (identifier == "scripts") {
        // The result is put in `helpers` and deleted by the next rebuild, so the callback has to
        // return a new menu each time.
        menu = parts.makeScriptsMenu ? parts.makeScriptsMenu(this) : nullptr;
        enabled = menu != nullptr;
    } else if (identifier == "columns") {
        // This menu is set directly and not through `menu`, which keeps it out of `helpers`: it
        // belongs to someone else and has to survive a rebuild.
        enabled = parts.columnsMenu != nullptr;
        if (enabled)
            action->setMenu(parts.columnsMenu);
    } else if (identifier == "hover") {
        enabled = bool(parts.toggleHoverPreviews);
        // The symbol is read after the toggle, so the icon shows the new state.
        connect(action, &QAction::triggered, this, [this] {
            parts.toggleHoverPreviews();
            updateHoverPreviewItem();
        });
    } else if (identifier == "inspector") {
        enabled = bool(parts.toggleInspector);
        connect(action, &QAction::triggered, this, [this] { parts.toggleInspector(); });
    } else if (identifier == "preferences") {
        connect(action, &QAction::triggered, this, [] { changedPreference(); });
    } else if (identifier == "help") {
        enabled = bool(parts.showHelp);
        connect(action, &QAction::triggered, this, [this] { parts.showHelp(); });
    } else {
        // Text Preview has nothing to do here.
        enabled = false;
    }
    // The menu is set before addAction() makes the button, because menuButtonAccessible() takes
    // only buttons whose action already has one.
    if (menu) {
        helpers.push_back(menu);
        action->setMenu(menu);
    }
    action->setEnabled(enabled);
    addAction(action);
    // Asks the action, not the local `menu`, so that the columns menu is covered too.
    if (QMenu* shown = action->menu()) {
        popUpAtOnce(*this, action, identifier == "quicklook");
        // Assistive technology reads the menu under its button's name.
        if (shown->accessibleName().isEmpty())
            shown->setAccessibleName(qs(made->label));
    }
}

void QueryWindowToolbar::updateHoverPreviewItem()
{
    if (QAction* hover = item("hover"); hover && parts.hoverSymbol)
        hover->setIcon(Images::loadSymbol(parts.hoverSymbol()));
}

void QueryWindowToolbar::customize()
{
    ToolbarCustomizeDialog dialog(shown, this);
    // The dialog edits its own copy of the list; cancelling leaves both the toolbar and the saved
    // list as they were.
    if (dialog.exec() == QDialog::Accepted)
        setItems(dialog.chosen());
}

void QueryWindowToolbar::setItems(const std::vector<std::string>& identifiers)
{
    // Saving comes first because rebuild() reads the list back from the defaults. The callback
    // runs last and finds the new toolbar in place.
    saveToolbarIdentifiers(defaults, identifiers);
    rebuild();
    if (parts.customized)
        parts.customized();
}

ToolbarCustomizeDialog::ToolbarCustomizeDialog(const std::vector<std::string>& current, QWidget* parent)
    : QDialog(parent), available(new QListWidget(this)), inToolbar(new QListWidget(this))
{
    setWindowTitle("Customize Toolbar");
    available->setObjectName("available");
    inToolbar->setObjectName("toolbar");
    // Dragging a row changes the order without further code, since chosen() reads the rows from
    // top to bottom and each carries its identifier with it.
    inToolbar->setDragDropMode(QAbstractItemView::InternalMove);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel("Available items:", this), 0, 0);
    grid->addWidget(new QLabel("Toolbar items:", this), 0, 2);
    grid->addWidget(available, 1, 0);
    auto* middle = new QVBoxLayout;
    // Buttons stack in the order of these calls, so the stretch added later pushes "Use Default
    // Set" to the bottom of the column.
    const auto button = [&](const QString& title, const char* name, auto act) {
        auto* made = new QPushButton(title, this);
        made->setObjectName(name);
        connect(made, &QPushButton::clicked, this, act);
        middle->addWidget(made);
    };
    button(QString::fromUtf8("Add \u2192"), "add", [this] { add(); });
    button(QString::fromUtf8("\u2190 Remove"), "remove", [this] { remove(); });
    button("Move Up", "up", [this] { move(-1); });
    button("Move Down", "down", [this] { move(1); });
    middle->addStretch();
    button("Use Default Set", "defaults", [this] { useDefaultSet(); });
    grid->addLayout(middle, 1, 1);
    grid->addWidget(inToolbar, 1, 2);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    grid->addWidget(buttons, 2, 0, 1, 3);
    connect(available, &QListWidget::itemDoubleClicked, this, [this] { add(); });
    connect(inToolbar, &QListWidget::itemDoubleClicked, this, [this] { remove(); });
    fill(current);
}

void ToolbarCustomizeDialog::fill(const std::vector<std::string>& identifiers)
{
    // Clearing deletes the rows and loses the current one. Callers therefore take what they need
    // from the lists before calling fill() and set the current row afterwards.
    inToolbar->clear();
    for (const auto& identifier : identifiers) {
        auto* row = new QListWidgetItem(symbolOf(identifier), titleOf(identifier), inToolbar);
        row->setData(Qt::UserRole, qs(identifier));
    }
    available->clear();
    for (std::string_view identifier : allowedToolbarIdentifiers()) {
        // With one space and the help item in the toolbar, the left list still offers the space
        // but no longer help.
        const bool space = identifier == flexibleSpaceIdentifier || identifier == spaceIdentifier;
        // A space may stand more than once; an item once.
        if (!space && std::ranges::find(identifiers, identifier) != identifiers.end())
            continue;
        auto* row = new QListWidgetItem(symbolOf(std::string(identifier)), titleOf(std::string(identifier)), available);
        row->setData(Qt::UserRole, qs(identifier));
    }
}

std::vector<std::string> ToolbarCustomizeDialog::chosen() const
{
    std::vector<std::string> identifiers;
    for (int row = 0; row < inToolbar->count(); ++row)
        identifiers.push_back(inToolbar->item(row)->data(Qt::UserRole).toString().toStdString());
    return identifiers;
}

void ToolbarCustomizeDialog::add()
{
    const QListWidgetItem* picked = available->currentItem();
    if (!picked)
        return;
    auto identifiers = chosen();
    // The new item goes below the current row, or to the end if there is none: among five items,
    // current row 1 gives position 2, and no current row gives 5.
    const int at = inToolbar->currentRow() < 0 ? int(identifiers.size()) : inToolbar->currentRow() + 1;
    // The identifier is copied now because fill() deletes the row `picked` points to.
    identifiers.insert(identifiers.begin() + at, picked->data(Qt::UserRole).toString().toStdString());
    const int availableRow = available->currentRow();
    fill(identifiers);
    inToolbar->setCurrentRow(at);
    // Adding an item other than a space shortens this list by one, so the same row number now
    // holds the next item. After the last of five, row 4, min(4, 3) selects row 3.
    available->setCurrentRow(std::min(availableRow, available->count() - 1));
}

void ToolbarCustomizeDialog::remove()
{
    const int row = inToolbar->currentRow();
    if (row < 0)
        return;
    auto identifiers = chosen();
    identifiers.erase(identifiers.begin() + row);
    fill(identifiers);
    // The row that moved up becomes current. Removing the last of three gives min(2, 1) = 1;
    // removing the only one gives -1, which selects nothing.
    inToolbar->setCurrentRow(std::min(row, inToolbar->count() - 1));
}

void ToolbarCustomizeDialog::move(int by)
{
    const int row = inToolbar->currentRow();
    const int to = row + by;
    // The test of `row` is needed beside the bounds: with no current row, moving down gives -1 + 1
    // = 0, which would pass as a target.
    if (row < 0 || to < 0 || to >= inToolbar->count())
        return;
    auto identifiers = chosen();
    std::swap(identifiers[std::size_t(row)], identifiers[std::size_t(to)]);
    fill(identifiers);
    // The selection follows the moved item, so pressing the button again carries it further.
    inToolbar->setCurrentRow(to);
}

void ToolbarCustomizeDialog::useDefaultSet()
{
    std::vector<std::string> identifiers;
    for (std::string_view identifier : defaultToolbarIdentifiers())
        identifiers.emplace_back(identifier);
    // Only the lists change; the default set is saved when the dialog is accepted.
    fill(identifiers);
}

QMenu* addViewMenu(QMenuBar* menuBar, QueryWindowSearch& search, DefaultsStore& defaults)
{
    // The connections below use `menu` as their context and end with it. They hold `search` and
    // `defaults` by reference, so both must outlive the menu.
    QMenu* menu = menuBar->addMenu("View");
    const auto style = [&](const char* title, int tag, void (QueryWindowSearch::*act)()) {
        QAction* action = menu->addAction(title);
        // Ctrl+1 and Ctrl+0 are the location pop-up's.
        action->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | (Qt::Key_1 + tag)));
        action->setShortcutContext(Qt::WindowShortcut);
        action->setData(tag);
        action->setCheckable(true);
        QObject::connect(action, &QAction::triggered, menu, [&search, act] { (search.*act)(); });
    };
    style("as Icons", 0, &QueryWindowSearch::viewAsIconsAction);
    style("as List", 1, &QueryWindowSearch::viewAsListAction);
    style("Automatically", 2, &QueryWindowSearch::viewAsAutomaticAction);
    menu->addSeparator();
    QMenu* sort = menu->addMenu("Sort By");
    const auto sortItem = [&](std::string_view title, Column column) {
        QAction* action = sort->addAction(qs(title));
        // The object name holds the column's raw value, used both to sort by it and to find the
        // item to mark.
        action->setObjectName(qs(rawValue(column)));
        action->setCheckable(true);
        QObject::connect(action, &QAction::triggered, menu, [&defaults, action] {
            sortByColumn(defaults, action->objectName().toStdString());
        });
    };
    sortItem("Name", Column::name);
    for (const auto& item : visibilityMenuItems)
        sortItem(item.title, item.column);
    sortItem("Rank", Column::rank);

    // The marks are worked out from the defaults at each opening, which also undoes the check a
    // checkable item toggles on itself when clicked. setChecked() does not emit triggered(), so
    // marking starts no sort and no change of view.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, sort, &defaults] {
        const ViewMenuMarks marks = viewMenuMarks(defaults);
        const auto markFirst = [](QMenu* in, const auto& matches) {
            bool marked = false;
            for (QAction* action : in->actions()) {
                // At most one item is marked, the first that matches. The test for checkable items
                // matters: the "Sort By" entry has no data, which reads as 0, the tag of "as
                // Icons".
                const bool on = !marked && action->isCheckable() && matches(*action);
                action->setChecked(on);
                marked = marked || on;
            }
        };
        markFirst(menu, [&](const QAction& a) { return a.data().toLongLong() == marks.styleTag; });
        markFirst(sort, [&](const QAction& a) { return a.objectName().toStdString() == marks.sortIdentifier; });
    });
    return menu;
}

} // namespace tarnivo
