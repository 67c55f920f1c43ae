#pragma once

#include "core/DefaultsStore.h"
#include "results/Column.h"
#include "results/UINode.h"
#include "results/UINodeModel.h"
#include "results/ui/ContentEntryPromise.h"
#include "results/ui/ResultsCellDelegate.h"

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QItemSelectionModel;
class QKeyEvent;

namespace tarnivo {

class ResultsItemModel;
class ResultsOutlineView;
class TableHeaderCellWithDot;

// The owner of a results list: told about the selection, double clicks and the list's keys.
class ResultsOutlineViewVCDelegate {
  public:
    virtual ~ResultsOutlineViewVCDelegate() = default;
    virtual void showQuickLookPanel() = 0;
    virtual void resultsDoubleClick() = 0;
    virtual void selectionDidChange() = 0;
    virtual void tabKeyPressedFromResultsTable() = 0;
    virtual void liveDirectoryDescend(const std::string& folder) { (void)folder; }
    virtual void liveDirectoryShowParent(const std::string& folder) { (void)folder; }
    virtual void sendOptionLeftToSearchField(const QKeyEvent& event) { (void)event; }
    virtual void extractionStatus(const std::optional<std::string>& name, std::optional<float> percent)
    {
        (void)name;
        (void)percent;
    }
    virtual std::optional<std::string> browseContainerURL() { return std::nullopt; }
};

// The list form of a results window: a tree view over a UINodeModel, whose changes move its rows (the
// selection and open rows go with them), with sortable, hideable columns, the bars' scales, restore
// anchors and on-screen reports. Main thread.
class ResultsOutlineViewVC final : public QObject {
  public:
    struct RestoreAnchor {
        std::optional<std::string> firstVisibleURL;
        std::vector<std::string> selectedURLs;
    };

    explicit ResultsOutlineViewVC(QWidget* parent = nullptr, DefaultsStore& defaults = DefaultsStore::standard());
    ~ResultsOutlineViewVC() override;

    ResultsOutlineView* resultsOutlineView() const;
    ResultsItemModel& itemModel() const { return *items; }
    // The rows' one selection, which the window's icon grid shares; told to the delegate.
    QItemSelectionModel& selectionModel() const { return *rowSelection; }

    void setModel(const std::shared_ptr<UINodeModel>& model);
    std::shared_ptr<UINodeModel> nodeModel() const { return model.lock(); }
    void setDelegate(ResultsOutlineViewVCDelegate* newDelegate) { delegate_ = newDelegate; }
    ResultsOutlineViewVCDelegate* delegate() const { return delegate_; }
    void setMenu(QMenu* menu) { contextMenu = menu; }
    QMenu* menu() const { return contextMenu; }
    // The window's handler of the Columns menu's items; it flips the item's key and announces the change.
    void setColumnVisibilityAction(std::function<void(QAction*)> action) { columnVisibilityAction = std::move(action); }

    void displayChanged(const DisplayChange& change);
    void reloadNode(const UINode::Ptr& node);

    RestoreAnchor captureRestoreAnchor() const;
    std::optional<RestoreAnchor> pendingRestoreAnchor;
    void restore(const std::optional<std::string>& firstVisibleRow, const std::optional<std::string>& lastSelectedRow);

    UINode::Ptr clickedItem() const;
    std::vector<UINode::Ptr> allSelectedNodes() const;
    std::vector<UINode::Ptr> selectedFileSystemItemNodes() const { return allSelectedNodes(); }
    std::vector<UINode::Ptr> relevantItems() const;
    std::size_t numberOfItems() const;

    // MARK: Drags
    // What a dragged row gives: its file, or for a member of a readable archive the member, taken out
    // when the drop asks; none for a found mail message.
    std::optional<DraggedRow> pasteboardWriter(const UINode& node) const;

    // MARK: Columns
    void setupColumns();
    void toggleVisibleColumnsBasedOnPreferences();
    void setupHeaderContextMenu();
    QMenu* headerMenu() const { return columnsMenu; }
    void saveColumns();
    void migrateSizeColumnDefaultWidthIfNeeded();
    void prepareForContentSearch();
    void endContentSearch();
    // With `andSizeScale`, the size bars' scale too, in the same pass over the rows.
    void calculateRankScale(bool andSizeScale = false);
    // A click on a column's header: sorts by it, or reverses the sort when it already sorts.
    void headerClicked(int section);
    TableHeaderCellWithDot& header() const { return *headerView; }
    std::optional<Column> highlightedTableColumn() const { return highlighted; }

    const ResultScales& scales() const { return scales_; }

    // MARK: Rows on screen
    void setupVisibleItemsCheck();
    void scheduleVisibleItemsCheck();
    void recheckVisibleItemsAfterSearch();
    void informNodesBecameVisible();

  private:
    // Whether the view leaves its drawing until the rest of an insertion has come (re-enabling draws).
    void holdDrawing(bool held);
    struct ModelBridge;
    struct RowScan;
    void expanded(const QModelIndex& index);
    void collapsed(const QModelIndex& index);
    void selectionChanged();
    void applyAnchor(const RestoreAnchor& anchor);
    void reloadVisibleRankCells();
    void animationLoop();
    void applicationStateChanged(Qt::ApplicationState state);
    void preferencesChanged();
    // The first row shown, top to bottom, whose item matches.
    QModelIndex firstShownRow(const std::function<bool(const UINode&)>& matches) const;
    void scrollToTop(const QModelIndex& index);

    DefaultsStore& defaults;
    std::weak_ptr<UINodeModel> model;
    std::shared_ptr<ModelBridge> bridge;
    ResultsOutlineViewVCDelegate* delegate_ = nullptr;
    QPointer<QMenu> contextMenu;
    QMenu* columnsMenu = nullptr;
    std::function<void(QAction*)> columnVisibilityAction;

    // A child of the window's area, which may outlive the controller: it goes with the controller (it
    // calls back into it), unless the area took it first.
    QPointer<ResultsOutlineView> view;
    ResultsItemModel* items = nullptr;
    QItemSelectionModel* rowSelection = nullptr;
    TableHeaderCellWithDot* headerView = nullptr;
    ResultScales scales_;
    ResultsCellDelegate* cellDelegate = nullptr;
    int laidOutRowHeight = 0;

    std::map<const UINode*, UINode::Ptr> lastSelectedNodes;
    std::optional<Column> highlighted;
    std::optional<std::size_t> previousFirstVisibleRow;
    QTimer animationTimer;
    bool checkScheduled = false;
    // Set when the controller, and so its window, goes; read by member extractions.
    const std::shared_ptr<std::atomic<bool>> windowGone = std::make_shared<std::atomic<bool>>(false);
};

} // namespace tarnivo
