#pragma once

#include "actions/ResultActions.h"

#include <QMenu>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tarnivo {

class QueryWindowContentController;
class SharingMenuController;

// The selection commands menu of a window of rows: the results' context menu and, under "Item", the
// window's menu of the same commands, built from ResultActions' table and validated each time it opens.
// Its keys, and the copy key, work in `keysWidget` (the results list) and the widgets given to
// addKeysTo without the menu open.
class SelectionCommandsMenu final : public QMenu {
  public:
    // What the menu acts on and what its window does beside the result actions.
    struct Window {
        ResultActions::Environment actions;
        // The commands the window has, in the table's order; every one when empty. An item of the Copy
        // submenu without the submenu stands at the top as "Copy" and its title.
        std::vector<ResultActions::Action> offered;
        // View Contents: the window browses the archive.
        std::function<void(const std::string& archive)> viewContents;
        // Preview: the preview panel opens or closes on the rows.
        std::function<void()> preview;
    };
    // What a query window's menu acts through: its hub, every command.
    static Window queryWindow(const std::shared_ptr<QueryWindowContentController>& controller,
                              ResultActions::Services services, DefaultsStore& defaults);

    SelectionCommandsMenu(Window window, QWidget* keysWidget, QWidget* parent);
    ~SelectionCommandsMenu() override;

    // Null for a command the window does not have.
    QAction* action(ResultActions::Action action) const;
    void addKeysTo(QWidget* widget);
    ResultActions& resultActions() { return *resultActions_; }
    // Fills the Sharing submenu, and the Sharing menus of the window's toolbar given to it.
    SharingMenuController& sharingMenuController() const { return *sharing; }
    // Enables and titles every item for the rows acted on now.
    void validate();
    void perform(ResultActions::Action action);
    // Rebuilds the Open With submenu for the rows acted on now.
    void fillOpenWith(QMenu& menu);
    // Opens the rows acted on with the application of the desktop entry.
    void openWith(const std::string& desktopFile);

  private:
    std::vector<UINode::Ptr> targets() const;

    std::function<std::vector<UINode::Ptr>()> targets_;
    std::function<void(const Error&)> showError;
    std::function<void(const std::string& archive)> viewContents;
    std::function<void()> preview;
    std::unique_ptr<ResultActions> resultActions_;
    std::map<ResultActions::Action, QAction*> actions_;
    std::map<QAction*, const ResultActions::MenuItem*> items;
    QList<QAction*> keyed;
    SharingMenuController* sharing = nullptr;
};

} // namespace tarnivo
