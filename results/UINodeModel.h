#pragma once

#include "core/DefaultsStore.h"
#include "core/Locked.h"
#include "core/OperationQueue.h"
#include "core/SerialQueue.h"
#include "protocol/SearchResultsBucket.h"
#include "results/Column.h"
#include "results/FolderSizingTask.h"
#include "results/SortedNodes.h"
#include "results/ThumbnailLoading.h"
#include "results/UINode.h"
#include "results/UINodeModelDelegate.h"
#include "results/UINodeSelectionDelegate.h"
#include "results/VisibleCheckQueue.h"

#include <atomic>
#include <deque>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <list>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tarnivo {

// The rows of one results window: the complete node set keyed by path, kept on a serial queue, and
// the sorted top-level list that the views show, published on the main queue. It also schedules the
// on-screen checks of rows and sizes folders and selections. Made with create(), on the main thread.
class UINodeModel : public std::enable_shared_from_this<UINodeModel> {
  public:
    using VisualState = UINodeModelVisualState;

    // What a model reads beyond its rows; tests give their own.
    struct Environment {
        DefaultsStore* defaults = nullptr;               // null: the standard store
        std::function<bool()> anySearchesInProgress;     // null: none is
    };

    static std::shared_ptr<UINodeModel> create();
    static std::shared_ptr<UINodeModel> create(Environment environment);
    ~UINodeModel();
    UINodeModel(const UINodeModel&) = delete;
    UINodeModel& operator=(const UINodeModel&) = delete;

    // The live models.
    static std::vector<std::shared_ptr<UINodeModel>> allInstances();

    // MARK: Views and owner (main thread)

    // A view added twice is told twice; views that went away are skipped.
    void addDelegate(const std::shared_ptr<UINodeModelDelegate>& delegate);
    void setSelectionDelegate(const std::shared_ptr<UINodeSelectionDelegate>& delegate);
    // The selection delegate's query; none without one. Any thread.
    std::shared_ptr<const QueryContainer> currentQuery() const;

    const std::vector<UINode::Ptr>& displayItems() const { return *display; }
    // The most rows one change of the display list brings in: a longer insertion reaches the views in
    // parts, one per main-queue turn.
    static constexpr std::size_t displayPartRows = 4'096;

    Column currentColumn() const { return currentColumn_.load(); }
    bool currentColumnReversed() const { return currentColumnReversed_.load(); }
    // A sort chosen: re-sorts, a listing's given order included; a new column first queues the scans it
    // needs and adjusts folder sizing.
    void setCurrentColumn(Column column);
    void setCurrentColumnReversed(bool reversed);

    VisualState visualHint = VisualState::icons;
    std::vector<UINode::Ptr> lastVisibleNodes;
    bool appIsActive = true;

    // MARK: The node set

    // Merges a batch; a path already held keeps its row. Main thread.
    void addMoreNodes(std::vector<UINode::Ptr> nodes);
    // Makes the rows of `window`'s search's results on the model's queue and merges them as one batch,
    // after the batches handed over before. Main thread.
    void addMoreResults(SearchResultBatches results, EnvironmentWindow window);
    // Replaces every row (rows given again keep their place in the views); `onCompletion` runs on the
    // main queue after the views were told. Any thread.
    void showResults(std::vector<UINode::Ptr> items, std::function<void()> onCompletion);
    // showResults, with the rows in the order given until a sort is chosen (setCurrentColumn or
    // setCurrentColumnReversed) or the rows are cleared: a listing whose maker ranked it. Any thread.
    void showListing(std::vector<UINode::Ptr> items, std::function<void()> onCompletion);
    // Removes the rows, and children, with the ids of `items`. Any thread.
    void removeNodes(std::vector<UINode::Ptr> items);
    // Puts `replacement` in the place of `old`, under old's path. Main thread.
    void substituteItems(const UINode::Ptr& old, const UINode::Ptr& replacement);
    // Keeps the `maxItems` newest rows. Main thread.
    void removeOldestItemsOver(std::size_t maxItems);
    // Sorts all rows and expanded children again (a listing keeps its given order). Main thread.
    void resortResults();
    // UINode::sortNodes with the current settings and query.
    std::vector<UINode::Ptr> sortNodes(const std::vector<UINode::Ptr>& nodes) const;
    // Drops the queued node-set work and stops sizing; the running merge or sort ends on its own. Main
    // thread, and it returns at once: a key typed as a large search ends must not wait for its last sort.
    void cancelPendingWork();
    // cancelPendingWork(), then waits for the running work (the model's owner, before it goes). Main thread.
    void stop();
    // cancelPendingWork(), then an empty display; work queued or running before never brings its rows
    // back. Main thread.
    void clear();

    // MARK: On-screen checks (main thread)

    // Starts the repeating check timer (0.2 s); a second call replaces it.
    void setupVisibleItemsChecks();
    // The views report the rows on screen, in screen order, and the page to come.
    void nodesBecameVisible(const std::vector<UINode::Ptr>& nodes, const std::vector<UINode::Ptr>& upcoming,
                            VisualState hint);
    void addRequiredChecks(const std::vector<UINode::Ptr>& nodes);
    void enqueueAllNodesForTags();
    void enqueueAllNodesForContentRanking();
    void clearCheckNodes();
    // The thumbnail size the icon grid shows, set before each report of its rows.
    double thumbnailPointSize = 128;
    double thumbnailScale = 2;
    // Asks the loader for the row's thumbnail at that size, once while a request for it is out; a
    // delivered one becomes the row's preview.
    void requestThumbnailIfNeeded(const UINode::Ptr& node);
    // Whether some window still has rows on screen or required rows waiting. Any thread.
    static bool anyNewlyVisibleNodes();
    // The rows that still need a check for that kind of view.
    static std::vector<UINode::Ptr> nodesNeedingVisibilityCheck(const std::vector<UINode::Ptr>& nodes,
                                                                VisualState hint);
    static int freeCheckSlots(bool hasForegroundWork, int queued);
    // A copy of the waiting rows.
    VisibleCheckQueue checkQueueSnapshot() const { return checkQueue.value(); }

    // MARK: Folder and selection sizes (main thread)

    void scheduleFolderSizing();
    bool shouldPauseFolderSizing() const;
    // The visible unsized folders in screen order, then, when sorted by size, the other unsized ones.
    static std::vector<UINode::Ptr> foldersToSize(const std::vector<UINode::Ptr>& topLevelUnsized,
                                                  const std::vector<UINode::Ptr>& visible, bool sizeSorted);
    // The size column is shown ("sizeIsVisible").
    bool sizeColumnIsVisible() const;
    // Sums the rows' sizes, sizing unsized folders, and tells the selection delegate.
    void updateSelectionSize(std::vector<UINode::Ptr> nodes);

  private:
    explicit UINodeModel(Environment environment);
    const DefaultsStore& defaults() const;
    std::shared_ptr<UINodeSelectionDelegate> selectionDelegateNow() const;

    // Work on the content queue and on the main queue. Neither keeps the model alive for the content
    // queue; whatever ends there hands its reference to the main queue, so the model is only ever
    // released on the main thread.
    void onContentQueue(std::function<void(UINodeModel&)> work);
    void onMain(std::function<void(UINodeModel&)> work);
    static void releaseOnMain(std::shared_ptr<UINodeModel> model);

    using DisplayList = std::shared_ptr<const std::vector<UINode::Ptr>>;
    void setDisplay(DisplayChange change);
    void tellDelegateToReloadNode(const UINode::Ptr& node);
    // resortResults; `sortChosen` also ends a listing's given order.
    void resort(bool sortChosen);
    // Each row under its path, the path a view of the row's own.
    using NodeBatch = std::vector<std::pair<std::string_view, UINode::Ptr>>;
    static NodeBatch batchByURL(std::vector<UINode::Ptr> nodes);
    // Brings the kept order up to date with `added`; where they landed when the kept order took them
    // in, none when it was made afresh (a full sort).
    std::optional<std::vector<std::uint32_t>> mergeIntoOrder(const std::vector<UINode::Ptr>& added);
    void mergeBatch(std::vector<UINode::Ptr> nodes, std::uint64_t generation);
    void replaceRows(std::vector<UINode::Ptr> items, std::function<void()> onCompletion, bool inGivenOrder);
    void mergeNode(NodeBatch batch, std::uint64_t generation, std::function<void()> onCompletion);
    // Hands `next` to the main queue as the change from the published list, with `landed` the positions
    // of the rows a merge added to it, when that is all that changed.
    void publish(std::vector<UINode::Ptr> next, std::optional<std::vector<std::uint32_t>> landed, bool allChildren,
                 const std::unordered_set<std::string_view>* newURLs, std::uint64_t generation,
                 std::function<void()> onCompletion);
    void queueScan(std::function<bool(const UINode&)> needsCheck);
    // Main thread: shows the first of pendingDisplays, and the next one in a later turn.
    void showNextDisplay();

    void createCheckNodesTimer();
    void armCheckTimer(std::uint64_t timer);
    void checkTimerTick();
    void addCheckOperations(VisualState hint);
    void runCheck(bool idle, std::shared_ptr<UIUpdateProgress> progress, std::shared_ptr<const QueryContainer> query,
                  VisualState hint);
    void applyCheckResult(const UINode::Ptr& node, UINode::VisibleCheckResult result, VisualState hint,
                          const std::shared_ptr<const QueryContainer>& query);
    bool searchesInProgress() const;
    // Withdraws the thumbnail requests of every row not among `shown`.
    void cancelThumbnails(const std::vector<UINode::Ptr>& shown);

    void endFolderSizingPass(const std::vector<UINode::Ptr>& list);

    const Environment environment;

    // Content queue only.
    // Keyed on a view of the row's own path; a substituted row is held under the path of the row it
    // replaced, whose text is then kept in substitutedPaths.
    std::unordered_map<std::string_view, UINode::Ptr> content;
    std::list<std::string> substitutedPaths;
    std::vector<UINode::Ptr> contentOrder; // the same rows, in the order they arrived
    // contentOrder in display order, kept between merges so a batch merges in; dropped whenever rows
    // go or are replaced, or when what they sort by changes.
    std::optional<SortedNodes> keptOrder;
    bool givenOrder = false; // the rows shown keep the order showListing gave them
    DisplayList published = std::make_shared<const std::vector<UINode::Ptr>>(); // last handed to the main queue
    SerialQueue contentQueue;

    // Main thread only.
    std::vector<std::weak_ptr<UINodeModelDelegate>> delegates;
    DisplayList display = std::make_shared<const std::vector<UINode::Ptr>>();
    // Publications waiting for their turn, in the order made: a long insertion's parts, each with what
    // its publication brings when it is the last.
    struct PendingDisplay {
        DisplayChange change;
        std::vector<std::pair<UINode::Ptr, UINode::Changable>> childChanges;
        std::uint64_t generation = 0;
        bool told = false;
        std::function<void()> onCompletion;
    };
    std::deque<PendingDisplay> pendingDisplays;
    bool ranksDirty = false;
    bool tagsDirty = false;
    bool sizeDirty = false;
    std::uint64_t checkTimerGeneration = 0;
    std::shared_ptr<FolderSizingTask> selectionSizeTask;
    std::shared_ptr<FolderSizingTask> folderSizeTask;
    FolderSizingQueues sizingQueues;
    // clear() advances it; a publication made for an older value is dropped.
    std::atomic<std::uint64_t> generation{0};

    std::atomic<Column> currentColumn_{Column::name};
    std::atomic<bool> currentColumnReversed_{false};
    mutable std::mutex selectionDelegateMutex;
    std::weak_ptr<UINodeSelectionDelegate> selectionDelegate;

    // The thumbnail requests out, by row; an entry whose row is gone counts as none.
    struct ThumbnailRequest {
        std::weak_ptr<UINode> node;
        ThumbnailLoading::TokenRef token;
    };
    std::unordered_map<const UINode*, ThumbnailRequest> thumbnailTokens;

    Locked<VisibleCheckQueue> checkQueue;
    Locked<int> numberOfVisibleItemsQueued{0};
    OperationQueue visibleCheckQueue;
};

} // namespace tarnivo
