#pragma once

#include "actions/BrowsingState.h"
#include "core/SerialQueue.h"
#include "results/UINodeModel.h"
#include "results/ui/ResultsOutlineViewVC.h"

#include <QMainWindow>

#include <functional>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QMenuBar;

namespace tarnivo {

class PathBarView;
class Scripter;
class SelectionCommandsMenu;

// A window that shows one folder as an expandable list, with the path bar of the selected row under
// it and no query; the rows' context menu, which the toolbar's Actions button shows too, holds the
// query window's commands that need no query (open, show in the file manager, get info, advanced info,
// preview, copy path, move to the trash). It remembers, per folder, how it was left (BrowsingState), and the
// open windows' folders are stored at quit and opened again at launch. A subclass without a folder fills the
// rows itself and is neither stored nor reopened. Main thread.
class FileBrowserWindow : public QMainWindow, public ResultsOutlineViewVCDelegate {
  public:
    struct Environment {
        std::shared_ptr<BrowsingState> state = std::make_shared<BrowsingState>();
        // The mounted volumes' folders, the root first; none: the system's.
        std::function<std::vector<std::string>()> volumes;
        DefaultsStore* defaults = nullptr; // null: the standard store
        // Gives each window the application's menus.
        std::function<void(QMenuBar&)> addApplicationMenus;
        // The user's scripts, offered in a Scripts menu on the rows; none: no Scripts menu.
        std::shared_ptr<Scripter> scripter;
    };
    // Brings the window of that folder forward (same path text), else opens a new one.
    static FileBrowserWindow* open(const std::shared_ptr<const Environment>& environment,
                                   const std::string& folder);
    // A new window of the mounted volumes, titled "Disks", on "/" (every call opens another).
    static FileBrowserWindow* openDisksWindow(const std::shared_ptr<const Environment>& environment);
    // The open windows, in the order they were opened.
    static const std::vector<FileBrowserWindow*>& all();
    // At quit: the open windows' folders, in order, into the environment's state. At launch: a window
    // for each folder stored there.
    static void saveOpenWindows(const Environment& environment);
    static void restoreOpenWindows(const std::shared_ptr<const Environment>& environment);
    // At quit, after saving: every window closes as if the user closed it, so that each stores how it
    // was left and its listing ends while the application still exists.
    static void closeAll();

    ~FileBrowserWindow() override;

    const std::string& target() const { return target_; }
    ResultsOutlineViewVC& resultsOutlineViewVC() const { return *list; }
    PathBarView& pathBar() const { return *pathBar_; }
    const std::shared_ptr<UINodeModel>& nodeModel() const { return model; }
    // Selects the rows of these items of the folder, the first one current and scrolled to, once its
    // rows are listed (at once when they are); what is not listed is left out.
    void selectItems(const std::vector<std::string>& paths);
    // The first listing has been shown and the stored state applied.
    bool hasShownFirstListing() const { return firstListingShown; }
    // The rows the window's actions act on: a clicked row outside the selection alone, else the selection.
    std::vector<UINode::Ptr> relevantItems() const { return list->relevantItems(); }
    SelectionCommandsMenu& selectionCommandsMenu() const { return *selectionCommands; }

    // ResultsOutlineViewVCDelegate
    // Opens or closes the preview panel on the selected rows.
    void showQuickLookPanel() override;
    void resultsDoubleClick() override;
    void selectionDidChange() override;
    void tabKeyPressedFromResultsTable() override {}

  protected:
    // An empty folder: no rows are listed and the window does not come forward by itself.
    FileBrowserWindow(std::shared_ptr<const Environment> madeWith, std::string folder, bool showDisks);
    // A strip of controls along the top of the window, above the list.
    void addTopStrip(QWidget* strip);
    // Runs first when the window closes.
    virtual void windowWillClose() {}
    void closeEvent(QCloseEvent* event) override;

  private:
    void showResultsCompletion();
    void restoreState();
    void selectRequestedItems();
    void saveState();
    std::vector<std::string> expandedPaths() const;
    void expandRowOf(const std::string& path);
    void addSelectionCommands();
    DefaultsStore& defaults() const;

    // What the window was made with (the application's, handed down from app/, or a test's); a window
    // opened from it is made with the same.
    const std::shared_ptr<const Environment> environment;
    std::string target_;
    std::shared_ptr<UINodeModel> model;
    std::unique_ptr<ResultsOutlineViewVC> list;
    PathBarView* pathBar_ = nullptr;
    SelectionCommandsMenu* selectionCommands = nullptr;
    SerialQueue listing{"folder listing"};
    // Gone with the window: a listing that ends later shows nothing.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    bool firstListingShown = false;
    // What selectItems asked for before the rows were listed.
    std::vector<std::string> itemsToSelect;
    bool stateSaved = false;
};

} // namespace tarnivo
