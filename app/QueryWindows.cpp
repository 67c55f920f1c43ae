/*
 * Lets scripts, search requests and services work the query windows through plain functions and a
 * small wrapper. access() packs functions over QueryWindowController; those that start a search or
 * set its location find or make a window first and change its content on the next turn of the
 * event loop. targetWindowContentController() picks one window and wraps it for a script. The
 * wrapper does not own its window, so its methods must cope with the window having gone.
 */
#include "app/QueryWindows.h"

#include <QPointer>
#include <QHeaderView>
#include <QTreeView>

#include "core/GCDAdditions.h"
#include "platform/fs/PathText.h"
#include "results/ui/ResultsItemModel.h"
#include "results/ui/ResultsOutlineView.h"
#include "window/ui/PathBarView.h"
#include "window/ui/QueryWindowContent.h"
#include "window/ui/QueryWindowController.h"

namespace tarnivo::QueryWindows {

namespace {

// One window as the script drives it; once the window has closed it acts on nothing and shows nothing.
class ScriptWindow final : public DebugScriptWindow {
  public:
    ScriptWindow(QueryWindowController& window,
                 std::shared_ptr<const QueryWindowController::Environment> environment)
        : window(&window), environment(std::move(environment))
    {
    }

    std::optional<SearchManagerIdentity> currentSearchManager() const override
    {
        // hub() dereferences window, so the test must come first, here and in the methods below; a
        // closed window gives the empty answer.
        return window ? hub().search().currentSearchManagerIdentity() : std::nullopt;
    }
    bool searchInProgress() const override { return window && hub().search().isSearching(); }
    void search(const std::string& text) override
    {
        if (window)
            hub().changeCurrentSearchTextAndSearch(text, "", true);
    }
    void setLocation(const std::string& name) override
    {
        if (window && hub().locationPopup())
            hub().locationPopup()->setLocation(name);
    }
    void cancelOperation() override
    {
        if (window)
            hub().search().cancelOperation();
    }
    void setSortColumn(Column column) override
    {
        if (window)
            hub().nodeModel()->setCurrentColumn(column);
    }
    void setViewStyle(Preferences::ResultsViewStyle style) override
    {
        if (!window)
            return;
        auto& search = hub().search();
        switch (style) {
        case Preferences::ResultsViewStyle::icons:
            search.viewAsIconsAction();
            break;
        case Preferences::ResultsViewStyle::list:
            search.viewAsListAction();
            break;
        case Preferences::ResultsViewStyle::automatically:
            search.viewAsAutomaticAction();
            break;
        }
    }

    bool showsResultsOutline() const override { return window && hub().search().showsResultsOutline(); }
    bool showsResultsCollection() const override { return window && hub().search().showsResultsCollection(); }
    bool showsExamples() const override { return window && hub().search().showsExamples(); }

    std::int64_t numberOfRows() const override { return std::int64_t(rows().size()); }
    RowRange rowsInVisibleRect() const override
    {
        RowRange range;
        const auto all = rows();
        // rows() is also empty once the window is gone, so this return keeps the calls to list()
        // below from dereferencing a null window.
        if (all.empty())
            return range;
        const QRect visible = visibleListRect();
        // A row that shows in part counts. With rows 20 pixels high, a viewport of 50 and the list
        // scrolled down by 30, row 0 is above the edge, rows 1 to 3 meet the viewport and row 4
        // starts below it: first is 1 and count is 3.
        for (std::size_t row = 0; row < all.size(); ++row) {
            if (!list()->visualRect(all[row]).intersects(visible))
                continue;
            if (range.count == 0)
                range.first = std::int64_t(row);
            ++range.count;
        }
        return range;
    }
    void scrollRowToTop(std::int64_t row) override
    {
        const auto all = rows();
        if (row >= 0 && row < std::int64_t(all.size()))
            list()->scrollTo(all[std::size_t(row)], QAbstractItemView::PositionAtTop);
    }
    UINode::Ptr node(std::int64_t row) const override
    {
        const auto all = rows();
        if (row < 0 || row >= std::int64_t(all.size()))
            return nullptr;
        return window->windowContent().resultsOutlineViewVC().itemModel().sharedNode(all[std::size_t(row)]);
    }
    // done gets nullopt on success and the error's message on failure. With the window gone it is
    // called at once, before this method returns, so a caller must have its state ready before the
    // call.
    void exportResults(const std::string& path, const std::string& format,
                       std::function<void(std::optional<std::string>)> done) override
    {
        if (!window)
            return done("the window has closed");
        window->exportSearchResultsAction(
            path,
            [done = std::move(done)](const std::optional<Error>& error) {
                done(error ? std::optional<std::string>(error->message) : std::nullopt);
            },
            ResultsExporter::format(format));
    }

    void browseInto(const std::string& folder) override
    {
        if (window)
            hub().browsing().liveDirectoryDescend(folder);
    }
    // Works through the environment and not through this window, so the test is for the action
    // being set.
    void openInWindow(const std::string& folder) override
    {
        if (environment->resultActions.openInWindow)
            environment->resultActions.openInWindow(folder);
    }
    std::optional<std::string> pathBarFolder(const std::string& name) const override
    {
        if (!window)
            return std::nullopt;
        // The first link whose last component is the name wins, so of "/a/src" and "/a/src/b/src"
        // the one earlier in the bar is returned.
        for (const auto& folder : window->windowContent().pathBar().links())
            if (lastPathComponent(folder) == name)
                return folder;
        return std::nullopt;
    }
    void clickPathBar(const std::string& folder) override
    {
        if (window)
            hub().browsing().pathBarFolderClicked(folder);
    }

  private:
    // Needs a live window with a content controller. targetWindowContentController() checks the
    // controller before it makes this object, and the callers here check the window.
    QueryWindowContentController& hub() const { return *window->windowContentController(); }
    // A list not on show (the grid or the examples are) may never have been laid out: its rows count as
    // they would show in the results area.
    QRect visibleListRect() const
    {
        QTreeView* view = list();
        if (view->isVisible())
            return view->viewport()->rect();
        const QSize area = window->windowContent().shownResultsView()->size();
        // The header takes its height from the rows: an area of 600 × 400 with a header of 24
        // leaves 600 × 376.
        return {0, 0, area.width(), area.height() - view->header()->sizeHint().height()};
    }
    QTreeView* list() const { return window->windowContent().resultsOutlineViewVC().resultsOutlineView(); }
    // The list's rows as it shows them, top to bottom, children of expanded rows included.
    std::vector<QModelIndex> rows() const
    {
        // Built afresh on each call, so a row number holds until the list is next sorted, expanded
        // or refilled. indexBelow() steps into expanded rows and skips the children of collapsed
        // ones; an empty model gives an invalid first index and so no rows.
        std::vector<QModelIndex> all;
        if (!window)
            return all;
        QTreeView* view = list();
        for (QModelIndex index = view->model()->index(0, 0); index.isValid(); index = view->indexBelow(index))
            all.push_back(index);
        return all;
    }

    QPointer<QueryWindowController> window;
    const std::shared_ptr<const QueryWindowController::Environment> environment;
};

// The main query window, else the first, else a new one; on the next turn of the loop, so that a new
// window has finished its own set-up, `change` acts on its content. A service's window also comes
// forward, as a second launch's does.
void changeQueryWindowSoon(const std::shared_ptr<const QueryWindowController::Environment>& environment,
                           bool comeForward, std::function<void(QueryWindowContentController&)> change)
{
    // Held in a QPointer because the user can close the window before the delayed block runs; the
    // block then does nothing.
    QPointer<QueryWindowController> window =
        QueryWindowController::newQueryWindowIfNoneCurrentlyOpen(environment, false);
    if (window && comeForward) {
        window->showNormal();
        window->raise();
        window->activateWindow();
    }
    GCDAdditions::performBlockAfterTinyDelay([window, change = std::move(change)] {
        if (window && window->windowContentController())
            change(*window->windowContentController());
    });
}

} // namespace

// The functions that may make a window capture the shared environment by value, so it lives as
// long as they do and the caller may drop its own pointer.
QueryWindowAccess access(std::shared_ptr<const QueryWindowController::Environment> environment)
{
    return {
        .windows =
            [] {
                const auto& all = QueryWindowController::allQueryWindows();
                return std::vector<QWidget*>(all.begin(), all.end());
            },
        .newQueryWindow = [environment]() -> QWidget* {
            return QueryWindowController::newQueryWindow(environment);
        },
        .newQueryWindowIfNoneCurrentlyOpen = [environment](bool selectSearchField) -> QWidget* {
            return QueryWindowController::newQueryWindowIfNoneCurrentlyOpen(environment, selectSearchField);
        },
        .searchInQueryWindow =
            [environment](const QueryURLRequest& request) {
                // The request is copied into the inner lambda, as that runs after this call has
                // returned and the reference may no longer be valid.
                changeQueryWindowSoon(environment, false, [request](QueryWindowContentController& content) {
                    content.changeCurrentSearchTextAndSearch(request.query, request.locationName, true);
                });
            },
        .searchUsingServicePastboard =
            [environment](const std::string& text) {
                changeQueryWindowSoon(environment, true, [text](QueryWindowContentController& content) {
                    content.changeCurrentSearchTextAndSearch(text, "", true);
                });
            },
        .searchInsideServicePastboard =
            [environment](const std::vector<std::string>& folders) {
                changeQueryWindowSoon(environment, true, [folders](QueryWindowContentController& content) {
                    content.changeSearchInsideLocation(folders);
                });
            },
    };
}

// The last window in the list is preferred if it has content; otherwise an open or new one is
// taken. If that too has no content controller yet, the script gets null rather than a wrapper
// whose hub() would dereference null.
std::shared_ptr<DebugScriptWindow>
targetWindowContentController(const std::shared_ptr<const QueryWindowController::Environment>& environment)
{
    const auto& all = QueryWindowController::allQueryWindows();
    QueryWindowController* window =
        !all.empty() && all.back()->windowContentController()
            ? all.back()
            : QueryWindowController::newQueryWindowIfNoneCurrentlyOpen(environment, false);
    if (!window || !window->windowContentController())
        return nullptr;
    return std::make_shared<ScriptWindow>(*window, environment);
}

} // namespace tarnivo::QueryWindows
