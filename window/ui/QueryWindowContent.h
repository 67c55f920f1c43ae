#pragma once

#include "core/DefaultsStore.h"
#include "results/ui/ResultsOutlineViewVC.h"
#include "window/QueryWindowContentController.h"

#include <QWidget>

#include <memory>

class QHBoxLayout;
class QStackedWidget;

namespace tarnivo {

class ProgressStatusView;

// What fills a query window: the row of query controls, the results area (the list whenever icons or
// the list are chosen; empty while the examples would show) and the status line, over the window's hub.
// Main thread.
class QueryWindowContent final : public QWidget,
                                 public QueryWindowContentViews,
                                 public ResultsOutlineViewVCDelegate {
  public:
    QueryWindowContent(std::shared_ptr<QueryWindowContentController> controller, DefaultsStore& defaults,
                       QWidget* parent = nullptr);
    ~QueryWindowContent() override;

    const std::shared_ptr<QueryWindowContentController>& controller() const { return controller_; }
    ResultsOutlineViewVC& resultsOutlineViewVC() const { return *list; }
    ProgressStatusView& statusView() const { return *status; }
    // The row the query field and the location pop-up sit in.
    QWidget* queryControlsRow() const { return controlsRow; }
    // The widget the results area shows now.
    QWidget* shownResultsView() const;

    // QueryWindowContentViews
    std::vector<UINode::Ptr> listRelevantItems() const override;
    void focusResultsList() override;
    void scheduleVisibleItemsCheck() override;
    void recheckVisibleItemsAfterSearch() override;
    void showRankColumn(bool contentSearch) override;
    void setWindowTitle(const std::string& title) override;
    std::int64_t visibleIconCount() const override;
    void open(const UINode::Ptr& node) override;
    bool isShiftHeld() const override;
    void closeWindow() override;

    // ResultsOutlineViewVCDelegate
    void showQuickLookPanel() override {}
    void resultsDoubleClick() override { controller_->resultsDoubleClick(); }
    void selectionDidChange() override { controller_->selectionDidChange(); }
    void tabKeyPressedFromResultsTable() override {}
    void extractionStatus(const std::optional<std::string>& name, std::optional<float> percent) override;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void resultsViewChanged();

    std::shared_ptr<QueryWindowContentController> controller_;
    DefaultsStore& defaults;
    QWidget* controlsRow = nullptr;
    QStackedWidget* resultsArea = nullptr;
    QWidget* noResultsView = nullptr;
    std::unique_ptr<ResultsOutlineViewVC> list;
    ProgressStatusView* status = nullptr;
    ChangeObservers::ID resultsViewObserver = 0;
    bool hasWindowSetupBeenDone = false;
};

} // namespace tarnivo
