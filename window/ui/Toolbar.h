#pragma once

#include "core/DefaultsStore.h"
#include "window/QueryWindowSearch.h"

#include <QDialog>
#include <QToolBar>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QListWidget;
class QMenu;
class QMenuBar;

namespace tarnivo {

class SharingMenuController;
class UINodeSelectionDelegate;

// A new menu for a toolbar button, holding the button's own title item first, not shown: a menu that is
// filled as it opens keeps that item.
QMenu* buttonMenu(const QString& title, QWidget* parent);

// Lets assistive technology press a toolbar's menu button and read its menu as the button's child: for the
// buttons made after this call of actions that held their menu when they were added (Qt may settle how it
// presents a widget as soon as the widget is made).
void installMenuButtonAccessibility();

// Makes the toolbar's button of `action` open its menu at once; `plain`: a button that acts on its menu's
// first item shows no menu arrow.
void popUpAtOnce(QToolBar& toolbar, QAction* action, bool plain = false);

// What a query window's toolbar items do there. An item whose part is missing is disabled.
struct QueryWindowToolbarActions {
    // Quicklook: the preview panel on the selection.
    std::function<void()> quickLook;
    // Actions: its menu is a copy of this one, made as it opens.
    QMenu* selectionCommands = nullptr;
    // Whose rows the copied commands act on; the copier holds it for its owner.
    std::weak_ptr<UINodeSelectionDelegate> selection;
    // Sharing: fills the item's menu as it opens.
    SharingMenuController* sharing = nullptr;
    // Scripts: a new Scripts menu for the item.
    std::function<QMenu*(QWidget* parent)> makeScriptsMenu;
    QMenu* columnsMenu = nullptr;
    std::function<void()> toggleHoverPreviews;
    // The picture the Hover Previews item shows now.
    std::function<std::string_view()> hoverSymbol;
    std::function<void()> toggleInspector;
    std::function<void()> showHelp;
    // The user saved a new set of items.
    std::function<void()> customized;
};

// A query window's toolbar: the items the user chose (the default set until then), and "Customize
// Toolbar…" in its context menu, which adds, removes and orders them and saves the choice for every
// window.
class QueryWindowToolbar final : public QToolBar {
  public:
    QueryWindowToolbar(QueryWindowToolbarActions parts, DefaultsStore& defaults, QWidget* parent);
    ~QueryWindowToolbar() override;

    // The items again, from the saved choice.
    void rebuild();
    // The item of that identifier; null when the toolbar does not hold it.
    QAction* item(std::string_view identifier) const;
    // The identifiers of the items and spaces shown, in order.
    std::vector<std::string> identifiers() const { return shown; }
    // The Hover Previews item's picture follows the setting.
    void updateHoverPreviewItem();
    // Opens the dialog that changes the items.
    void customize();
    // Saves the items the user chose, for this window and every other.
    void setItems(const std::vector<std::string>& identifiers);

  private:
    void addItem(const std::string& identifier);

    QueryWindowToolbarActions parts;
    DefaultsStore& defaults;
    std::vector<std::string> shown;
    std::vector<QObject*> helpers;
};

// The dialog of "Customize Toolbar…": the items the toolbar may hold on the left, those it holds on the
// right, buttons to add, remove, move and go back to the default set.
class ToolbarCustomizeDialog final : public QDialog {
  public:
    ToolbarCustomizeDialog(const std::vector<std::string>& current, QWidget* parent);
    std::vector<std::string> chosen() const;
    QListWidget& availableList() const { return *available; }
    QListWidget& toolbarList() const { return *inToolbar; }
    void add();
    void remove();
    void move(int by);
    void useDefaultSet();

  private:
    void fill(const std::vector<std::string>& identifiers);
    QListWidget* available;
    QListWidget* inToolbar;
};

// The View menu of a window's menu bar: the three view styles (tagged 0 to 2 in their data) and the sort
// columns (named by their identifiers); it marks the current style and sort column whenever it opens.
QMenu* addViewMenu(QMenuBar* menuBar, QueryWindowSearch& search, DefaultsStore& defaults);

} // namespace tarnivo
