#pragma once

#include "actions/ResultActions.h"
#include "core/DefaultsStore.h"
#include "results/ResultsExporter.h"
#include "window/QueryWindowContentController.h"
#include "window/QueryWindowList.h"

#include <QCoreApplication>
#include <QMainWindow>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMenuBar;
class QToolBar;

namespace tarnivo {

class HoverPreview;
class Scripter;

class QueryWindowContent;
class QueryWindowToolbar;
class HistoryMenuController;

// One query window: its content, toolbar and View menu, its number in the title, its place beside the
// window the user works in, and the list of open query windows. Windows delete themselves when closed.
// Main thread.
class QueryWindowController final : public QMainWindow {
  public:
    // What a window is made with: the application's, handed down from app/, or a test's.
    struct Environment {
        QueryWindowContentController::Environment content;
        // What the results' commands open, delete, rename and copy with.
        ResultActions::Services resultActions;
        QueryField::Environment field;
        LocationPopupController::Environment location;
        // The store of every part whose own environment names none; null: the standard store.
        DefaultsStore* defaults = nullptr;
        // Ends the application.
        std::function<void()> terminate = [] { QCoreApplication::quit(); };
        std::function<void(QMenuBar&)> addApplicationMenus; // the application's commands, at creation
        std::function<void(QMainWindow&)> windowWillAppear;  // each time a window is about to show
        // Opens the settings that switch history on; null: the history menus' hint does nothing.
        std::function<void()> showHistoryPreferences;
        // Opens the settings of the results' columns; null: the View menu offers no such item.
        std::function<void()> showColumnPreferences;
        // The user's scripts, for the Scripts menu; null: no such menu.
        std::shared_ptr<Scripter> scripter;
        ShowHelpFile showHelp; // opens the help window on a document; none: no help controls
        // The program's one hover preview, which its windows share; null: no hover previews.
        std::shared_ptr<HoverPreview> hoverPreview;
    };

    // Makes, lists and shows a new window.
    static QueryWindowController* newQueryWindow(std::shared_ptr<const Environment> environment);
    // The main query window, else the oldest open one; a new one (made with `environment`) only when
    // none is open. With `selectSearchField` its query field takes the focus (not when a new window
    // was made).
    static QueryWindowController*
    newQueryWindowIfNoneCurrentlyOpen(const std::shared_ptr<const Environment>& environment,
                                      bool selectSearchField);
    // Every open query window, oldest first.
    static const std::vector<QueryWindowController*>& allQueryWindows();
    // The query window activated last that is still open.
    static QueryWindowController* mainQueryWindow();

    ~QueryWindowController() override;

    QueryWindowContent& windowContent() const { return *content; }
    const std::shared_ptr<QueryWindowContentController>& windowContentController() const;
    QueryWindowToolbar* toolbar() const { return toolbar_; }
    // The History menu's controller.
    HistoryMenuController& historyMenuController() const { return *historyMenu; }
    // What the window's Undo and Redo act on: the query text's history.
    QueryFieldUndoManager& queryUndoManager() const;

    // The Columns menu's handler: flips the column's setting and the item's mark.
    void columnVisibilityAction(QAction* item);
    // The settings on their pane of the results' columns.
    void showColumnPrefsAction();
    // Saves the rows on show, in display order, to the file the save panel asks for, or to `output`
    // when given (the debug script); a failure shows in the error alert and reaches `completion` too.
    void exportSearchResultsAction(std::optional<std::string> output = std::nullopt,
                                   ResultsExporter::Completion completion = nullptr,
                                   std::optional<ResultsExporter::Format> format = std::nullopt);

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    explicit QueryWindowController(std::shared_ptr<const Environment> madeWith);
    static QueryWindowList<QueryWindowController*>& list();
    DefaultsStore& defaults() const;
    // The Saved Searches menu (Save, Save As, Manage Searches and the saved searches) and the History
    // menu, acting on this window.
    void addSavedSearchesMenu(DefaultsStore& defaults);
    void addHistoryMenu(DefaultsStore& defaults);
    void placeBesideReferenceWindow();
    void saveFrameSoon();
    void saveFrame();

    const std::shared_ptr<const Environment> environment;
    QueryWindowContent* content = nullptr;
    QueryWindowToolbar* toolbar_ = nullptr;
    HistoryMenuController* historyMenu = nullptr;
    // One for the window's life: the format chosen stays from one export to the next.
    const std::shared_ptr<ResultsExporter> exporter = std::make_shared<ResultsExporter>();
    bool closed = false;
};

} // namespace tarnivo
