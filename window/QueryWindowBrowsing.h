#pragma once

#include "core/DefaultsStore.h"
#include "core/SerialQueue.h"
#include "protocol/ContainerBrowser.h"
#include "results/UINodeModel.h"
#include "search/browse/BrowseContext.h"
#include "search/browse/DroppedItems.h"
#include "search/browse/LiveDirectory.h"
#include "window/BrowsePlacardModel.h"
#include "window/QueryWindowContentViews.h"
#include "window/QueryWindowSearch.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tarnivo {

// What a query window shows that no search found: folder listings (a query text that starts with "/",
// a sidebar, dropped or path-bar folder), which follow their folder, and the levels of an archive under
// the browse placard. The rows of a listing are made on its own serial queue and reach the window's rows
// only within the turn they were asked in (a search starting takes the turn). Main thread; made with
// create().
class QueryWindowBrowsing final : public LiveDirectoryWatcherDelegate,
                                  public std::enable_shared_from_this<QueryWindowBrowsing> {
  public:
    // What browsing uses of its window.
    struct Window {
        std::shared_ptr<UINodeModel> rows;
        std::shared_ptr<QueryWindowSearch> search;
        EnvironmentWindow rowsWindow; // the window the listed rows belong to
        DefaultsStore* defaults = nullptr;
        // The query field's text now, and a text that becomes it and is searched (listed, for a folder).
        std::function<std::string()> queryText;
        std::function<void(const std::string& text)> searchText;
        // The folders become where the window searches.
        std::function<void(const std::vector<std::string>& folders)> searchInside;
    };
    static std::shared_ptr<QueryWindowBrowsing> create(Window window);
    ~QueryWindowBrowsing() override;

    // The widgets, or null once they are gone.
    void setViews(QueryWindowContentViews* views) { views_ = views; }

    // MARK: Live folder listings

    // A query text that starts with "/" lists the deepest existing folder of the typed path, narrowed
    // to the entries matching a partly typed last name, and watches that folder; answers none (rows left
    // as they are) when the text names no existing folder. The path is worked out off the main thread
    // (a partly typed name reads the whole folder); an answer for a text typed over meanwhile is dropped.
    void processLiveDirectoryUpdate(const QueryContainer& query,
                                    std::function<void(const std::optional<LiveDirectory::Result>&)> answer);
    // One folder up from a "/" text: lists that folder whole and answers its text (the text itself when
    // there is no such folder).
    std::string moveUpLive(const std::string& text);
    // The watched folder changed: a "/" query is listed again where the list stood.
    void liveDirectoryDidChange() override;
    // A folder row's folder, or the folder holding it, becomes the query text and is listed.
    void liveDirectoryDescend(const std::string& folder);
    void liveDirectoryShowParent(const std::string& folder);
    // Lists a folder whole (a sidebar entry's) without changing the query text.
    void showContentsOfDirectory(const std::string& folder) { showContentsOfDirectory(folder, {}); }
    // Lists and watches a folder (a dropped one) without changing the query text; `selecting` is
    // scrolled to and selected.
    void showFolderAsLiveDirectory(const std::string& folder, const std::optional<std::string>& selecting);
    // Files and folders dropped on the window: on the results an archive or the one folder they lie in
    // is browsed (a single file selected), elsewhere their folders become the search locations. False
    // when the drop is refused: nothing dropped, or rows dragged from this window.
    bool performDrop(const std::vector<std::string>& urls, DroppedItems::Region region, bool fromThisWindow);
    // A folder of the path bar was clicked: a "/" listing goes there, otherwise the file manager opens it.
    void pathBarFolderClicked(const std::string& folder);
    // The folder the rows list, while they list one.
    const std::optional<std::string>& listedFolder() const { return listedFolder_; }
    LiveDirectory& liveDirectory() { return liveDirectory_; }
    // Waits until every listing asked for so far has reached the rows (tests and the debug script).
    void waitForListings();

    // MARK: Browsing inside an archive

    // The archive's top level becomes the rows, with the placard above them; what the window showed
    // before comes back when the placard closes. Nothing for a file no archive reader takes.
    void showContainer(const std::string& archive);
    // A level of the archive (a crumb, a folder member), a folder (listed live), or none (closes).
    void navigateBrowse(const BrowseContext& context);
    void closeBrowse();
    // A file member of an archive is no file of its own: it is taken out, on a queue of its own, into a
    // fresh private folder under "TarnivoArchiveOpen", and that copy opens. The status line shows its
    // name meanwhile; a member that cannot be taken out leaves a log line only. Nothing for a file no
    // archive reader takes.
    void openContainerEntry(const std::string& archive, const std::string& entryPath,
                            const std::string& name);
    // Waits until the members asked for have been taken out (tests).
    void waitForOpenings();
    bool isBrowsing() const { return browseContext_.isBrowsing(); }
    const BrowseContext& browseContext() const { return browseContext_; }
    const BrowsePlacardModel& browsePlacardModel() const { return browsePlacardModel_; }

    // A search takes the rows: the folder is watched no more, no listing reaches them and browsing
    // ends without bringing back the rows before.
    void searchWillReplaceRows();
    // The window closes: the watch stops, listings not begun are dropped and a member being taken out
    // stops.
    void stop();

  private:
    explicit QueryWindowBrowsing(Window window);
    bool includeHiddenItems() const;
    // The folder is watched no more and listings not begun are dropped.
    void stopListings();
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

    Window window;
    QueryWindowContentViews* views_ = nullptr;
    LiveDirectory liveDirectory_;
    std::optional<std::string> listedFolder_;
    BrowseContext browseContext_ = BrowseContext::none();
    std::shared_ptr<const CurrentContainer> currentContainer_;
    std::optional<std::vector<UINode::Ptr>> browseSnapshot_; // the rows shown when browsing began
    bool browseSnapshotWasExamples_ = false;
    BrowsePlacardModel browsePlacardModel_;
    std::uint64_t liveRequests = 0; // counts the "/" texts asked for; only the newest is shown
    SerialQueue listingQueue{"listings"};
    SerialQueue openingQueue{"archive member open"};
    const std::shared_ptr<std::atomic<bool>> stopped = std::make_shared<std::atomic<bool>>(false);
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
