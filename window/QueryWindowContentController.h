#pragma once

#include "core/DefaultsStore.h"
#include "core/SerialQueue.h"
#include "inspector/InspectorViewModel.h"
#include "query/SearchLocation.h"
#include "results/Deletor.h"
#include "results/QueryWindowEnvironment.h"
#include "results/UINodeModel.h"
#include "results/UINodeSelectionDelegate.h"
#include "search/browse/BrowseContext.h"
#include "search/browse/DroppedItems.h"
#include "search/browse/LiveDirectory.h"
#include "sidebar/SavedSearches.h"
#include "sidebar/SidebarViewModel.h"
#include "window/BrowsePlacardModel.h"
#include "window/LocationPopupController.h"
#include "window/SearchArgumentsPopupController.h"
#include "window/ProgressViewModel.h"
#include "window/QueryField.h"
#include "window/QueryWindowSearch.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tarnivo {

// Where the results list stands: the first row on screen and the selected rows, by path.
struct ListAnchor {
    std::optional<std::string> firstVisibleURL;
    std::vector<std::string> selectedURLs;
    bool operator==(const ListAnchor&) const = default;
};

// What a window's hub asks of its widgets: the results list, the icon grid and the window itself. Main
// thread.
class QueryWindowContentViews {
  public:
    virtual ~QueryWindowContentViews() = default;
    // The list's rows a command acts on: a clicked row outside the selection alone, else the selection.
    virtual std::vector<UINode::Ptr> listRelevantItems() const = 0;
    // The grid's selected rows, in the order they were selected.
    virtual std::vector<UINode::Ptr> gridSelectedItems() const = 0;
    // The list takes the keyboard focus and selects its first row when none is; nothing without rows.
    virtual void focusResultsList() = 0;
    // The grid takes the keyboard focus and selects its first item when none is.
    virtual void focusResultsGrid() = 0;
    virtual void scheduleVisibleItemsCheck() = 0;
    virtual void recheckVisibleItemsAfterSearch() = 0;
    // The rank column shows while the query searches file contents.
    virtual void showRankColumn(bool contentSearch) = 0;
    virtual void setWindowTitle(const std::string& title) = 0;
    // How many icons the results area shows at once.
    virtual std::int64_t visibleIconCount() const = 0;
    // Opens the row's file with its default application (a found mail message opens nothing).
    virtual void open(const UINode::Ptr& node) = 0;
    virtual bool isShiftHeld() const = 0;
    // Closes the window as its close button does.
    virtual void closeWindow() = 0;
    // The list's position now, and the one its next listing takes (none: the top, nothing selected).
    virtual ListAnchor captureListAnchor() const { return {}; }
    virtual void setPendingListAnchor(std::optional<ListAnchor> anchor) { (void)anchor; }
    // The path bar shows where the item lies (`inWindowResize`: the window's frame changed), or
    // nothing for none.
    virtual void showInPathBar(const std::optional<std::string>& itemPath, bool inWindowResize)
    {
        (void)itemPath;
        (void)inWindowResize;
    }
    // Opens a folder in the desktop's file manager.
    virtual void openFolder(const std::string& folder) { (void)folder; }
    // The browse placard shows the hub's placard model, or hides.
    virtual void showBrowsePlacard(bool shown) { (void)shown; }
    // The Text Preview window, while it is open, shows the row with the query's content words found.
    virtual void showInTextPreview(const UINode::Ptr& row, const std::vector<std::string>& words)
    {
        (void)row;
        (void)words;
    }
};

// The hub of one query window without its widgets: owns the window's rows, its search road and status
// line, reads the query text from its field and the place from its location pop-up, and answers what the
// rows and the list ask of their window. Main thread, except currentQuery(). Made with create().
class QueryWindowContentController final : public QueryWindowSearchViews,
                                           public UINodeSelectionDelegate,
                                           public QueryWindowEnvironment,
                                           public QueryFieldDelegate,
                                           public LocationPopupDelegate,
                                           public SidebarViewModelDelegate,
                                           public LiveDirectoryWatcherDelegate,
                                           public std::enable_shared_from_this<QueryWindowContentController> {
  public:
    struct Environment {
        QueryWindowSearch::Environment search;
        std::function<bool()> anySearchesInProgress; // for the rows' folder sizing; null: none is
        // What Delete Immediately asks and shows; its confirmation absent, nothing is deleted.
        Deletor::Environment deletion;
        // Opens a folder in a file browser window; null: nothing opens.
        std::function<void(const std::string& folder)> openInWindow;
        // The rename dialog over the rows and the model showing them; null: nothing opens.
        std::function<void(std::vector<UINode::Ptr> rows, std::shared_ptr<UINodeModel> model)> rename;
        // The file's text (recognised in images too with `useOCR`) onto the clipboard; null: nothing.
        std::function<void(const std::string& file, bool useOCR)> copyContents;
        InspectorViewModel::Environment inspector;
    };

    static std::shared_ptr<QueryWindowContentController> create(Environment environment);
    static std::shared_ptr<QueryWindowContentController> create() { return create(Environment{}); }
    ~QueryWindowContentController() override;

    // The widgets, or null once they are gone.
    void setViews(QueryWindowContentViews* views) { views_ = views; }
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
    void showContentsOfDirectory(const std::string& folder) override;

    // MARK: Live folder listings

    // A query text that starts with "/" lists the deepest existing folder of the typed path, narrowed
    // to the entries matching a partly typed last name, and watches that folder; answers none (rows left
    // as they are) when the text names no existing folder. The path is worked out off the main thread
    // (a partly typed name reads the whole folder); an answer for a text typed over meanwhile is dropped.
    void processLiveDirectoryUpdate(const QueryContainer& query,
                                    std::function<void(const std::optional<LiveDirectory::Result>&)> answer) override;
    // One folder up from a "/" text: lists that folder whole and answers its text (the text itself when
    // there is no such folder).
    std::string moveUpLive(const std::string& text) override;
    // The watched folder changed: a "/" query is listed again where the list stood.
    void liveDirectoryDidChange() override;
    // A folder row's folder, or the folder holding it, becomes the query text and is listed.
    void liveDirectoryDescend(const std::string& folder);
    void liveDirectoryShowParent(const std::string& folder);
    // Lists and watches a folder (a dropped one) without changing the query text; `selecting` is
    // scrolled to and selected.
    void showFolderAsLiveDirectory(const std::string& folder, const std::optional<std::string>& selecting);
    // Files and folders dropped on the window: on the results an archive or the one folder they lie in
    // is browsed (a single file selected), elsewhere their folders become the search locations. False
    // when the drop is refused: nothing dropped, or rows dragged from this window.
    bool performDrop(const std::vector<std::string>& urls, DroppedItems::Region region, bool fromThisWindow);
    // MARK: Browsing inside an archive

    // The archive's top level becomes the rows, with the placard above them; what the window showed
    // before comes back when the placard closes. Nothing for a file no archive reader takes.
    void showContainer(const std::string& archive);
    // A level of the archive (a crumb, a folder member), a folder (listed live), or none (closes).
    void navigateBrowse(const BrowseContext& context);
    void closeBrowse();
    bool isBrowsing() const { return browseContext_.isBrowsing(); }
    const BrowseContext& browseContext() const { return browseContext_; }
    const BrowsePlacardModel& browsePlacardModel() const { return browsePlacardModel_; }
    // View Contents: the one relevant row, a readable archive not itself inside one, is browsed.
    bool canViewContents() const;
    void viewContentsAction();

    // A folder of the path bar was clicked: a "/" listing goes there, otherwise the file manager opens it.
    void pathBarFolderClicked(const std::string& folder);
    LiveDirectory& liveDirectory() { return liveDirectory_; }
    // Waits until every listing asked for so far has reached the rows (tests and the debug script).
    void waitForListings();

    // MARK: Saved searches

    // Save (tag 2000) and Save As (tag 2001) in the Saved Searches menu.
    static constexpr int saveMenuTag = 2000;
    static constexpr int saveAsMenuTag = 2001;
    struct MenuItemState {
        bool enabled = false;
        std::string title; // empty: the item keeps its title
    };
    MenuItemState validateMenuItemSavedSearches(int tag) const;
    void saveAction();
    // Asks for a name through `askForSearchName`, then saves the window's query under it.
    void saveAsAction();
    // The saved search becomes the window's: its system-folders setting and location are restored and
    // its text is set (and searched when asked).
    void changeCurrentSavedSearch(const SavedSearchItem& item, bool performSearch);
    const SavedSearchItem& currentSearch() const { return currentSearch_; }
    SavedSearches& savedSearches() const { return *savedSearches_; }
    SidebarViewModel& sidebarViewModel() const { return *sidebarViewModel_; }
    // Shows the name sheet with the proposed name; calls back with the confirmed one. Set by the window.
    std::function<void(const std::string& initialName, std::function<void(const std::string&)> handler)>
        askForSearchName;
    // The pop-up offers and selects these folders, searched from the next search on; searching inside
    // system folders, hidden items and packages is switched on when one of them is such a place.
    void changeSearchInsideLocation(const std::vector<std::string>& folders);

    // MARK: Selection, opening and focus

    void selectionDidChange();
    void resultsDoubleClick();
    // Open in Window: each folder among the relevant rows in a file browser window of its own, recorded
    // as a recent item; enabled when there is one.
    void openInWindowAction();
    bool canOpenInWindow() const;
    // Delete Immediately: the relevant rows' files, after the confirmation, gone for good.
    void deleteImmediatelyAction();
    // Rename...: the dialog over every relevant row.
    void renameAction();
    // Copy Contents: the first relevant row's text.
    void copyContentsAction(bool useOCR);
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
    void addResults(std::vector<SearchResult> results) override;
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
        if (!listedFolder_ && !isBrowsing())
            nodeModel_->stop();
    }

    // UINodeSelectionDelegate and QueryWindowEnvironment
    std::vector<UINode::Ptr> relevantItems() const override;
    void refreshSelection() override;
    void selectionSizeCalculated(std::int64_t itemCount, std::uint64_t totalBytes) override;
    std::shared_ptr<const QueryContainer> currentQuery() const override { return search_->currentQuery(); }
    std::shared_ptr<UIUpdateProgress> progressView() const override { return progressViewModel_; }

  private:
    explicit QueryWindowContentController(Environment environment);
    DefaultsStore& defaults() const;
    // The window as the rows and the per-window store know it.
    const void* windowKey() const { return this; }
    bool includeHiddenItems() const { return defaults().boolValue("searchInsideSystemAndApps"); }
    // Lists the folder whole, or the given entries of it; the rows are made off the main thread and
    // replace the window's rows in the order the listings were asked for.
    void showContentsOfDirectory(const std::string& folder, const std::vector<std::string>& words);
    void showItems(const std::vector<std::string>& urls, const std::string& parent,
                   const std::vector<std::string>& words);
    // `folder`: the folder listed, which the path bar shows; none for an archive's level. `ranked`: the
    // rows keep the order made, not the sort column's.
    void showListing(std::function<std::vector<UINode::Ptr>()> makeNodes,
                     const std::optional<std::string>& folder, bool ranked = false);
    void showContainerListing(const std::string& internalPath);
    void refreshBrowsePlacard(std::int64_t itemCount);
    void beginBrowseIfNeeded();
    // Browsing ends without bringing back the rows before: the caller replaces them.
    void clearBrowseMode();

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
    std::unique_ptr<SavedSearches> savedSearches_;
    SavedSearchItem currentSearch_ = SavedSearchItem::makeNew();
    std::unique_ptr<SidebarViewModel> sidebarViewModel_;
    LiveDirectory liveDirectory_;
    std::optional<std::string> listedFolder_; // the folder the rows list, while they list one
    BrowseContext browseContext_ = BrowseContext::none();
    std::shared_ptr<const CurrentContainer> currentContainer_;
    std::optional<std::vector<UINode::Ptr>> browseSnapshot_; // the rows shown when browsing began
    bool browseSnapshotWasExamples_ = false;
    BrowsePlacardModel browsePlacardModel_;
    std::uint64_t liveRequests = 0;            // counts the "/" texts asked for; only the newest is shown
    SerialQueue listingQueue{"listings"};
    // Counts the times the rows were taken from the listings; a listing hands its rows over only
    // within the turn it was asked in.
    struct ListingTurn {
        std::uint64_t current()
        {
            std::lock_guard lock(mutex);
            return turn;
        }
        void next()
        {
            std::lock_guard lock(mutex);
            ++turn;
        }
        template <class F> void ifStill(std::uint64_t asked, F&& handOver)
        {
            std::lock_guard lock(mutex);
            if (asked == turn)
                handOver();
        }
        std::mutex mutex;
        std::uint64_t turn = 0;
    };
    const std::shared_ptr<ListingTurn> listingTurn = std::make_shared<ListingTurn>();
};

} // namespace tarnivo
