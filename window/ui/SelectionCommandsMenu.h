#pragma once

#include "actions/ResultActions.h"

#include <QMenu>

#include <map>
#include <memory>

namespace tarnivo {

class QueryWindowContentController;

// The selection commands menu of a query window: the results' context menu and, under "Item", the
// window's menu of the same commands, built from ResultActions' table and validated each time it opens.
// Its keys, and the copy key, work in `keysWidget` (the results list) and the widgets given to
// addKeysTo without the menu open.
class SelectionCommandsMenu final : public QMenu {
  public:
    SelectionCommandsMenu(std::shared_ptr<QueryWindowContentController> controller,
                          ResultActions::Services services, DefaultsStore& defaults, QWidget* keysWidget,
                          QWidget* parent);
    ~SelectionCommandsMenu() override;

    QAction* action(ResultActions::Action action) const { return actions_.at(action); }
    void addKeysTo(QWidget* widget);
    ResultActions& resultActions() { return *resultActions_; }
    // Enables and titles every item for the rows acted on now.
    void validate();
    void perform(ResultActions::Action action);
    // Rebuilds the Open With submenu for the rows acted on now.
    void fillOpenWith(QMenu& menu);
    // Opens the rows acted on with the application of the desktop entry.
    void openWith(const std::string& desktopFile);

  private:
    std::shared_ptr<QueryWindowContentController> controller;
    std::unique_ptr<ResultActions> resultActions_;
    std::map<ResultActions::Action, QAction*> actions_;
    std::map<QAction*, const ResultActions::MenuItem*> items;
    QList<QAction*> keyed;
};

} // namespace tarnivo
