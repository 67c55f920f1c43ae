#pragma once

#include "core/DefaultsStore.h"
#include "inspector/InspectorViewModel.h"
#include "query/SearchLocation.h"
#include "results/QueryWindowEnvironment.h"
#include "results/UINodeModel.h"
#include "results/UINodeSelectionDelegate.h"
#include "sidebar/SidebarViewModel.h"
#include "window/LocationPopupController.h"
#include "window/ProgressViewModel.h"
#include "window/QueryField.h"
#include "window/QueryWindowBrowsing.h"
#include "window/QueryWindowContentViews.h"
#include "window/QueryWindowSearch.h"
#include "window/SavedSearchSession.h"
#include "window/SearchArgumentsPopupController.h"
#include "window/SearchArgumentsViewModel.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarnivo {

// The hub of one query window without its widgets: owns the window's rows, its search road and status
// line, reads the query text from its field and the place from its location pop-up, and answers what the
// rows and the list ask of their window. Main thread, except currentQuery(). Made with create().
class QueryWindowContentController final : public QueryWindowSearchViews,
                                           public UINodeSelectionDelegate,
                                           public QueryWindowEnvironment,
                                           public QueryFieldDelegate,
                                           public LocationPopupDelegate,
                                           public SidebarViewModelDelegate,
                                           public std::enable_shared_from_this<QueryWindowContentController> {
  public:
    struct Environment {
        QueryWindowSearch::Environment search;
        std::function<bool()> anySearchesInProgress; // for the rows' folder sizing; null: none is
        InspectorViewModel::Environment inspector;
        // Opens a folder in a file browser window (the sidebar's Open In Window); null: not offered.
        std::function<void(const std::string& folder)> openInWindow;
    };

    static std::shared_ptr<QueryWindowContentController> create(Environment environment);
    ~QueryWindowContentController() override;

    // The widgets, or null once they are gone.
    void setViews(QueryWindowContentViews* views)
    {
        views_ = views;
        browsing_->setViews(views);
    }
    // The query field and the location pop-up's model; this hub becomes their delegate.
    void setQueryTextFields(std::shared_ptr<QueryTextFieldsInterface> field);
    void setLocationPopup(std::shared_ptr<LocationPopupController> popup);
    // The Add Criteria pop-up, whose sound-alike switch the window's searches use.
    void setSearchArgumentsPopup(std::shared_ptr<SearchArgumentsPopupController> popup)
    {
        searchArgumentsPopup_ = std::move(popup);
    }
    const std::shared_ptr<SearchArgumentsPopupController>& searchArgumentsPopup() const
    {
        return searchArgumentsPopup_;
    }
    // The Add Criteria menu's model, made on first use and wired to this window.
    const std::shared_ptr<SearchArgumentsViewModel>& searchArgumentsViewModel();
    std::shared_ptr<SearchArgumentsViewModel> makeSearchArgumentsViewModel();
    static std::vector<SearchArgumentsViewModel::Tag> searchArgumentTags()
    {
        return SearchArgumentsPopupController::tags();
    }
    const std::shared_ptr<QueryTextFieldsInterface>& queryTextFields() const { return queryTextFields_; }
    const std::shared_ptr<LocationPopupController>& locationPopup() const { return locationPopup_; }

    const std::shared_ptr<UINodeModel>& nodeModel() const { return nodeModel_; }
    QueryWindowSearch& search() const { return *search_; }
    const std::shared_ptr<ProgressViewModel>& progressViewModel() const { return progressViewModel_; }

    // The first showing of the window: the rows' checks start and the examples show.
    void windowDidAppear();
    // The window closes: the search stops and the window's entry for its rows goes.
    void dispose();

    // MARK: Query text and location

    // A named location is chosen in the pop-up, then the text becomes the query; the search starts after
    // the typing pause when asked to.
    void changeCurrentSearchTextAndSearch(const std::string& query, const std::string& locationName,
                                          bool performSearch) override;
    // A folder entry of the sidebar: the window lists the folder.
    void showContentsOfDirectory(const std::string& folder) override
    {
        browsing_->showContentsOfDirectory(folder);
    }

    // MARK: Live folder listings (through the query field and the sidebar)

    void processLiveDirectoryUpdate(
        const QueryContainer& query,
        std::function<void(const std::optional<LiveDirectory::Result>&)> answer) override
    {
        browsing_->processLiveDirectoryUpdate(query, std::move(answer));
    }
    std::string moveUpLive(const std::string& text) override { return browsing_->moveUpLive(text); }
    // Folder listings and archive browsing: what the window shows that no search found.
    QueryWindowBrowsing& browsing() const { return *browsing_; }

    // MARK: Saved searches

    // The saved search the window works on, which the Saved Searches menu saves.
    SavedSearchSession& savedSearchSession() const { return *savedSearchSession_; }
    SidebarViewModel& sidebarViewModel() const { return *sidebarViewModel_; }
    // The pop-up offers and selects these folders, searched from the next search on; searching inside
    // system folders, hidden items and packages is switched on when one of them is such a place.
    void changeSearchInsideLocation(const std::vector<std::string>& folders);

    // MARK: Selection, opening and focus

    void selectionDidChange();
    void resultsDoubleClick();
    void closeSearchWindowAfterOpeningIfPreferred();
    // Tab with nothing to complete: the list takes the focus.
    void tabKeyPressedFromSearchFieldWithNoCompletion() override;
    // The query field takes the focus.
    void selectSearchField();

    // MARK: Inspector

    // The inspector column shows, as "inspectorShouldShow" said when the window was made; a change is
    // stored for the next windows and shows the selection at once.
    static constexpr const char* inspectorShouldShowKey = "inspectorShouldShow";
    bool showsInspector() const { return showsInspector_; }
    void setShowsInspector(bool shows);
    void toggleInspectorAction() { setShowsInspector(!showsInspector_); }
    // Told after every change of showsInspector().
    ChangeObservers inspectorSwitchChanges;
    const std::shared_ptr<InspectorViewModel>& inspectorViewModel() const { return inspectorViewModel_; }

    // The window's frame changed: the path bar fits the first relevant row again.
    void frameDidChange();

    // QueryFieldDelegate and LocationPopupDelegate
    void stopSearch() override { search_->stopSearch(); }
    void doSearch() override { search_->doSearch(); }
    // Return: the query is recorded in the history at once.
    void performSearch() override;
    void locationChangedWithoutSearch() override { search_->locationChanged(); }

    // QueryWindowSearchViews
    std::string queryText() const override;
    std::shared_ptr<const QueryContainer> parsedQuery() const override;
    std::optional<SearchLocation> locationFromPopupIndex() const override;
    bool soundexOn() const override { return searchArgumentsPopup_ && searchArgumentsPopup_->soundexOn; }
    void searchStarted() override;
    void searchStopped() override;
    void clearResults() override;
    void addResults(SearchResultBatches results) override;
    void setTitle(const std::string& title) override;
    void showQueryProblems() override;
    std::int64_t visibleIconCount() const override;
    std::int64_t displayedRowCount() const override;
    void recheckVisibleItemsAfterSearch() override;
    std::vector<std::string> relevantFiles() const override;
    // A folder listing's rows are no search's: every edit of the text would otherwise wait for the
    // merge of a big folder on the main thread, and the next listing replaces them anyway.
    void cancelPendingRowWork() override
    {
        if (!browsing_->listedFolder() && !browsing_->isBrowsing())
            nodeModel_->cancelPendingWork();
    }

    // UINodeSelectionDelegate and QueryWindowEnvironment
    std::vector<UINode::Ptr> relevantItems() const override;
    void refreshSelection() override;
    void selectionSizeCalculated(std::int64_t itemCount, std::uint64_t totalBytes) override;
    void rowsRemoved(std::size_t count) override;
    std::shared_ptr<const QueryContainer> currentQuery() const override { return search_->currentQuery(); }
    std::shared_ptr<UIUpdateProgress> progressView() const override { return progressViewModel_; }

  private:
    explicit QueryWindowContentController(Environment environment);
    DefaultsStore& defaults() const;
    // The window as the rows and the per-window store know it.
    const void* windowKey() const { return this; }
    Environment environment;
    QueryWindowContentViews* views_ = nullptr;
    std::shared_ptr<UINodeModel> nodeModel_;
    std::shared_ptr<QueryWindowSearch> search_;
    std::shared_ptr<ProgressViewModel> progressViewModel_;
    std::shared_ptr<InspectorViewModel> inspectorViewModel_;
    bool showsInspector_ = false;
    std::shared_ptr<QueryTextFieldsInterface> queryTextFields_;
    std::shared_ptr<LocationPopupController> locationPopup_;
    std::shared_ptr<SearchArgumentsPopupController> searchArgumentsPopup_;
    std::shared_ptr<SearchArgumentsViewModel> searchArgumentsViewModel_;
    std::shared_ptr<SavedSearchSession> savedSearchSession_;
    std::unique_ptr<SidebarViewModel> sidebarViewModel_;
    std::shared_ptr<QueryWindowBrowsing> browsing_;
};

} // namespace tarnivo
