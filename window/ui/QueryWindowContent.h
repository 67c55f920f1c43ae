#pragma once

#include "actions/ResultActions.h"
#include "core/DefaultsStore.h"
#include "query/AvailableHelpFileNames.h"
#include "results/ui/ResultsCollectionView.h"
#include "results/ui/ResultsOutlineViewVC.h"
#include "window/LocationPopupController.h"
#include "window/QueryField.h"
#include "window/QueryWindowContentController.h"

#include <QWidget>

#include <memory>

class QHBoxLayout;
class QSplitter;
class QStackedWidget;

namespace tarnivo {

class LocationPopUp;
class BrowsePlacardView;
class PathBarView;
class SearchArgumentsPopUp;
class SearchArgumentsMenu;
class QueryEditorSheet;
class ProgressStatusView;
class QueryTextFieldsVC;
class SidebarView;
class HistoryMenuController;
class SelectionCommandsMenu;
class InspectorView;
class HoverPreview;
class HoverPreviewView;

// What fills a query window: the row of query controls, the results area (the examples card, the icon
// grid or the list, as the window's search road chooses) and the status line, over the window's hub.
// Main thread.
class QueryWindowContent final : public QWidget,
                                 public QueryWindowContentViews,
                                 public ResultsOutlineViewVCDelegate {
  public:
    QueryWindowContent(std::shared_ptr<QueryWindowContentController> controller, DefaultsStore& defaults,
                       QueryField::Environment field, LocationPopupController::Environment location,
                       ResultActions::Services actions, std::shared_ptr<HoverPreview> hover,
                       QWidget* parent = nullptr);
    ~QueryWindowContent() override;

    const std::shared_ptr<QueryWindowContentController>& controller() const { return controller_; }
    ResultsOutlineViewVC& resultsOutlineViewVC() const { return *list; }
    ResultsCollectionVC& resultsCollectionVC() const { return *grid; }
    ProgressStatusView& statusView() const { return *status; }
    QueryTextFieldsVC& queryTextFieldsVC() const { return *fieldVC; }
    LocationPopUp& locationPopUp() const { return *popUp; }
    SearchArgumentsPopUp& searchArgumentsPopUp() const { return *criteriaPopUp; }
    // The Add Criteria menu shown in the pop-up's place, or null while the pop-up shows.
    SearchArgumentsMenu* searchArgumentsMenu() const { return criteriaMenu; }
    // Opens the visual query editor over the window on the query field's text; OK writes the edited
    // text back without a search.
    QueryEditorSheet* presentQueryEditor();
    // How the Add Criteria pop-ups and the editor's rows open the help window.
    void setShowHelp(ShowHelpFile open);
    SidebarView& sidebarView() const { return *sidebar; }
    // The history pop-up's menu beside the query field.
    HistoryMenuController& historyPopUp() const { return *historyPopUp_; }
    PathBarView& pathBar() const { return *pathBar_; }
    BrowsePlacardView& browsePlacard() const { return *placard; }
    InspectorView& inspector() const { return *inspector_; }
    HoverPreviewView& hoverPreviewView() const { return *hoverPreview; }
    // The widget the results area shows now.
    QWidget* shownResultsView() const;

    // The window's numbered title, shown while no query is.
    void setOwnTitle(const QString& title) { ownTitle = title; }

    // The user chooses folders to search in, then the query becomes a content search with "text" as the
    // words to replace; cancelling the chooser changes nothing.
    void searchInsideFolderForTextAction();

    // The window closes: the search stops and the pop-up follows volumes no more.
    void dispose();

    // What acts on the relevant rows: the results' context menu, which the window's menu bar shows too.
    SelectionCommandsMenu& selectionCommandsMenu() const { return *selectionCommands; }

    // QueryWindowContentViews
    std::vector<UINode::Ptr> listRelevantItems() const override;
    std::vector<UINode::Ptr> gridSelectedItems() const override { return grid->selectedItems(); }
    void focusResultsList() override;
    void focusResultsGrid() override { grid->makeFirstResponseAndSelectItem(); }
    void scheduleVisibleItemsCheck() override;
    void recheckVisibleItemsAfterSearch() override;
    void showRankColumn(bool contentSearch) override;
    void setWindowTitle(const std::string& title) override;
    std::int64_t visibleIconCount() const override;
    bool open(const UINode::Ptr& node) override;
    bool isShiftHeld() const override;
    void closeWindow() override;
    ListAnchor captureListAnchor() const override;
    void setPendingListAnchor(std::optional<ListAnchor> anchor) override;
    void showInPathBar(const std::optional<std::string>& itemPath, bool inWindowResize) override;
    void openPath(const std::string& path) override;
    void showBrowsePlacard(bool shown) override;
    void showInTextPreview(const UINode::Ptr& row, const std::vector<std::string>& words) override;
    void openSearchArgumentsConfig(ConfigAction action) override;

    // ResultsOutlineViewVCDelegate
    // Opens or closes the preview panel on the selection.
    void showQuickLookPanel() override;
    void resultsDoubleClick() override { controller_->resultsDoubleClick(); }
    void selectionDidChange() override;
    void liveDirectoryDescend(const std::string& folder) override
    {
        controller_->browsing().liveDirectoryDescend(folder);
    }
    void liveDirectoryShowParent(const std::string& folder) override
    {
        controller_->browsing().liveDirectoryShowParent(folder);
    }
    void tabKeyPressedFromResultsTable() override { controller_->selectSearchField(); }
    void sendOptionLeftToSearchField(const QKeyEvent& event) override;
    void extractionStatus(const std::optional<std::string>& name, std::optional<float> percent) override;

  protected:
    void showEvent(QShowEvent* event) override;
    // Escape that no control took: the cancel command.
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Files and folders from elsewhere: on the results they are browsed, elsewhere searched in.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void resultsViewChanged();
    // The list's row selected last, or null when none is.
    UINode::Ptr lastSelectedNode() const;
    // The grid's clicks and keys reach the window's hub; its selection is the list's.
    void setUpGrid();
    // The list's context menu of what acts on its rows, and its keys.
    void addSelectionCommands(ResultActions::Services actions);
    // The sidebar column follows the model's setting.
    void showSidebar();

    std::shared_ptr<QueryWindowContentController> controller_;
    DefaultsStore& defaults;
    ShowHelpFile showHelp;
    QueryTextFieldsVC* fieldVC = nullptr;
    LocationPopUp* popUp = nullptr;
    QStackedWidget* resultsArea = nullptr;
    QWidget* noResultsView = nullptr;
    SearchArgumentsPopUp* criteriaPopUp = nullptr;
    SearchArgumentsMenu* criteriaMenu = nullptr;
    std::unique_ptr<ResultsOutlineViewVC> list;
    // Over the list's rows and selection: it goes before the list does.
    std::unique_ptr<ResultsCollectionVC> grid;
    PathBarView* pathBar_ = nullptr;
    BrowsePlacardView* placard = nullptr;
    ProgressStatusView* status = nullptr;
    ChangeObservers::ID resultsViewObserver = 0;
    QSplitter* splitter = nullptr;
    SidebarView* sidebar = nullptr;
    HistoryMenuController* historyPopUp_ = nullptr;
    SelectionCommandsMenu* selectionCommands = nullptr;
    ChangeObservers::ID sidebarObserver = 0;
    InspectorView* inspector_ = nullptr;
    HoverPreviewView* hoverPreview = nullptr;
    const std::shared_ptr<HoverPreview> hover; // null: no hover previews
    ChangeObservers::ID inspectorObserver = 0;
    bool hasWindowSetupBeenDone = false;
    QString ownTitle;
};

} // namespace tarnivo
