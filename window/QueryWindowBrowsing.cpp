/*
 * Turns folders and archive levels into the rows of a query window. A request starts on the main
 * thread, its rows are made on the serial listing queue, and they reach the row model only if no
 * search or closed browse has taken the rows since. A typed "/" text takes a longer path: it is
 * resolved on that queue, comes back through the main queue, and only then asks for its rows.
 * Taking members out of an archive has a second queue, so a long extraction does not hold up
 * listings.
 */
#include "window/QueryWindowBrowsing.h"

#include "core/LogFunc.h"
#include "core/MainQueue.h"
#include "platform/fs/PathText.h"

namespace tarnivo {

std::shared_ptr<QueryWindowBrowsing> QueryWindowBrowsing::create(Window window)
{
    auto browsing = std::shared_ptr<QueryWindowBrowsing>(new QueryWindowBrowsing(std::move(window)));
    // The cast needs an object that a shared_ptr already owns, so the watcher's delegate is set
    // here and not in the constructor.
    browsing->liveDirectory_.directoryWatcher()->delegate =
        std::static_pointer_cast<LiveDirectoryWatcherDelegate>(browsing);
    return browsing;
}

QueryWindowBrowsing::QueryWindowBrowsing(Window window) : window(std::move(window)) {}

// Stops first and waits second: queued listings are then dropped and a running extraction can see
// the flag, so the waits cover little more than the operation under way.
QueryWindowBrowsing::~QueryWindowBrowsing()
{
    stop();
    listingQueue.waitUntilAllOperationsAreFinished();
    openingQueue.waitUntilAllOperationsAreFinished();
}

void QueryWindowBrowsing::stop()
{
    stopListings();
    // Nothing lowers this flag again, so an extraction begun after stop() finds its cancel check
    // true from the start.
    stopped->store(true);
}

void QueryWindowBrowsing::stopListings()
{
    liveDirectory_.stopWatching();
    listingQueue.cancelAllOperations();
}

bool QueryWindowBrowsing::includeHiddenItems() const
{
    const DefaultsStore& defaults = window.defaults ? *window.defaults : DefaultsStore::standard();
    return defaults.boolValue("searchInsideSystemAndApps");
}

// Each step catches a listing at a different stage: cancelling drops those not begun, the new turn
// voids rows being made, and the raised request count voids a resolved "/" text still waiting on
// the main queue.
void QueryWindowBrowsing::searchWillReplaceRows()
{
    stopListings();
    listingTurn->next();
    ++liveRequests;
    listedFolder_.reset();
    clearBrowseMode();
}

void QueryWindowBrowsing::showListing(std::function<std::vector<UINode::Ptr>()> makeNodes,
                                      const std::optional<std::string>& folder, bool ranked)
{
    // A "/" text still being worked out is shown no more.
    ++liveRequests;
    listedFolder_ = folder;
    if (views_) {
        views_->showRankColumn(false);
        views_->showInPathBar(folder, false);
    }
    window.search->showResultsTable();
    // Only the newest listing counts: one not begun yet is dropped, one under way is void once the
    // rows were replaced by a search.
    listingQueue.cancelAllOperations();
    // Read now, at the time of asking, and compared at the handover; a search that starts in
    // between makes the two differ and the rows are discarded.
    const std::uint64_t turn = listingTurn->current();
    // The operation captures the row model and the turn counter by shared pointer and never this
    // object, so it can finish without reaching back into it.
    listingQueue.addOperation([model = window.rows,
                               status = std::weak_ptr(window.search->progressViewModel()),
                               makeNodes = std::move(makeNodes), listings = listingTurn, turn, ranked] {
        auto nodes = makeNodes();
        // Counted here because the vector is moved into the model below.
        const auto count = static_cast<std::int64_t>(nodes.size());
        // The turn's lock is held through the handover, so a search cannot take the rows between
        // the check and the call. The mutex is not recursive: nothing called in here may advance
        // or read the turn on the same thread.
        listings->ifStill(turn, [&] {
            auto shown = [status, count] {
                if (auto line = status.lock())
                    line->setLiveDirectoryMode(count);
            };
            if (ranked)
                model->showListing(std::move(nodes), std::move(shown));
            else
                model->showResults(std::move(nodes), std::move(shown));
        });
    });
}

void QueryWindowBrowsing::showContainer(const std::string& archive)
{
    auto container = CurrentContainer::open(archive);
    if (!container)
        return;
    // Reached only once the archive is open, so a failed open leaves the present rows and any
    // current browsing alone. The snapshot must be taken before the listing replaces the rows.
    beginBrowseIfNeeded();
    currentContainer_ = std::move(container);
    showContainerListing("");
}

void QueryWindowBrowsing::showContainerListing(const std::string& internalPath)
{
    if (!currentContainer_)
        return;
    const auto members = currentContainer_->children(internalPath);
    // Capturing the container keeps it alive for the queued work even if browsing closes and
    // currentContainer_ is reset meanwhile.
    showListing(
        [members, container = currentContainer_, rowsWindow = window.rowsWindow] {
            return UINode::nodesForArchiveMembers(container, members, rowsWindow, nullptr);
        },
        std::nullopt);
    // The context must be in place before the placard is refreshed, which takes its title, crumbs
    // and icon from it.
    browseContext_ = BrowseContext::container(currentContainer_->containerURL, internalPath);
    refreshBrowsePlacard(static_cast<std::int64_t>(members.size()));
}

void QueryWindowBrowsing::navigateBrowse(const BrowseContext& context)
{
    switch (context.kind) {
    case BrowseContext::Kind::folder:
        showContentsOfDirectory(context.url, {});
        return;
    case BrowseContext::Kind::container:
        // A crumb within the archive already open reuses its container; only another archive's
        // path causes a new open.
        if (!currentContainer_ || currentContainer_->containerURL != context.url)
            currentContainer_ = CurrentContainer::open(context.url);
        showContainerListing(context.internalPath);
        return;
    case BrowseContext::Kind::none:
        closeBrowse();
        return;
    }
}

void QueryWindowBrowsing::openContainerEntry(const std::string& archive, const std::string& entryPath,
                                             const std::string& name)
{
    if (!ContainerBrowsers::canBrowse(archive))
        return;
    const auto status = window.search->progressViewModel();
    status->extraction(name, std::nullopt);
    // The stop flag is captured by itself because the weak pointer can no longer be locked once
    // destruction has begun, while the destructor still waits for this operation and needs it to
    // notice the stop.
    openingQueue.addOperation([weak = weak_from_this(), archive, entryPath, name, status, stopped = stopped] {
        const ContentProgress progress{[&](float percent) { status->extraction(name, percent); },
                                       [&] { return stopped->load(); }};
        const auto file = ContainerBrowsers::extractToTemporaryFolder(
            archive, entryPath, ContainerExtractionFolder::open, progress);
        // Opening goes through the views, which belong to the main thread; by the time the post
        // runs, the window or its widgets may be gone, so both are tested again.
        if (file)
            MainQueue::post([weak, file = *file] {
                if (auto self = weak.lock(); self && self->views_)
                    self->views_->openPath(file);
            });
        else
            LogFunc("Archive entry open failed for " + entryPath + ": " + file.error().message);
        // Runs after success and failure alike, so the name does not stay in the status line.
        status->extraction(std::nullopt, std::nullopt);
    });
}

// Covers the extraction only; the post that opens the copy may still be waiting on the main queue.
void QueryWindowBrowsing::waitForOpenings()
{
    openingQueue.waitUntilAllOperationsAreFinished();
}

void QueryWindowBrowsing::refreshBrowsePlacard(std::int64_t itemCount)
{
    const auto crumbs = browseContext_.ancestorCrumbs();
    auto& placard = browsePlacardModel_;
    // An archive's top level, with an empty internal path, shows the icon of the archive itself. A
    // deeper level such as "docs" has no file on disk to take one from, so its icon file is none.
    if (browseContext_.kind == BrowseContext::Kind::folder)
        placard.iconFile = browseContext_.url;
    else if (browseContext_.kind == BrowseContext::Kind::container)
        placard.iconFile =
            browseContext_.internalPath.empty() ? std::optional(browseContext_.url) : std::nullopt;
    placard.title = browseContext_.currentTitle();
    placard.ancestorTitles.clear();
    for (const auto& crumb : crumbs)
        placard.ancestorTitles.push_back(crumb.title);
    placard.itemCount = itemCount;
    // The crumbs are copied so that an index refers to the titles set along with them. The pointer
    // is weak because the placard model is a member of this object, and a strong one would keep
    // the object alive through itself.
    placard.onSelectAncestor = [weak = weak_from_this(), crumbs](std::size_t index) {
        if (auto self = weak.lock(); self && index < crumbs.size())
            self->navigateBrowse(crumbs[index].context);
    };
    placard.onClose = [weak = weak_from_this()] {
        if (auto self = weak.lock())
            self->closeBrowse();
    };
    if (views_)
        views_->showBrowsePlacard(true);
}

// Only the step into browsing takes the snapshot. Going from the top level to "docs" and on to
// "docs/img" keeps the first one, so closing returns to the rows from before the archive.
void QueryWindowBrowsing::beginBrowseIfNeeded()
{
    if (browseContext_.isBrowsing())
        return;
    browseSnapshot_ = window.rows->displayItems();
    browseSnapshotWasExamples_ = window.search->showsExamples();
}

void QueryWindowBrowsing::closeBrowse()
{
    if (!browseContext_.isBrowsing())
        return;
    browseContext_ = BrowseContext::none();
    currentContainer_.reset();
    if (views_)
        views_->showBrowsePlacard(false);
    // Earlier rows return only if there were some and they were not the examples; in all other
    // cases the examples are shown.
    if (!browseSnapshotWasExamples_ && browseSnapshot_ && !browseSnapshot_->empty()) {
        // A level's listing may still be queued or under way; without these two steps it could
        // overwrite the restored rows.
        listingQueue.cancelAllOperations();
        listingTurn->next();
        window.rows->showResults(std::move(*browseSnapshot_), {});
        window.search->showResultsTable();
    } else {
        window.search->showExamples();
    }
    // Moving the rows out leaves the optional engaged with a moved-from vector, so it is emptied
    // explicitly.
    browseSnapshot_.reset();
}

void QueryWindowBrowsing::clearBrowseMode()
{
    if (!browseContext_.isBrowsing())
        return;
    browseContext_ = BrowseContext::none();
    browseSnapshot_.reset();
    currentContainer_.reset();
    if (views_)
        views_->showBrowsePlacard(false);
}

// Covers what is on the queue now. A "/" text adds its row listing later, from the main queue, so
// that one needs the main queue to run and then another wait.
void QueryWindowBrowsing::waitForListings()
{
    listingQueue.waitUntilAllOperationsAreFinished();
}

void QueryWindowBrowsing::showContentsOfDirectory(const std::string& folder,
                                                  const std::vector<std::string>& words)
{
    clearBrowseMode();
    // The hidden-items setting is read here on the main thread and copied, so a later change does
    // not affect a listing already asked for.
    showListing(
        [folder, words, hidden = includeHiddenItems(), rowsWindow = window.rowsWindow] {
            return UINode::nodesForContentsOfFolder(folder, rowsWindow, hidden, words);
        },
        folder);
}

// Makes one row for each given path without reading the parent folder, which serves only as the
// listed folder and for the path bar.
void QueryWindowBrowsing::showItems(const std::vector<std::string>& urls, const std::string& parent,
                                    const std::vector<std::string>& words)
{
    showListing(
        [urls, words, rowsWindow = window.rowsWindow] {
            std::vector<UINode::Ptr> nodes;
            nodes.reserve(urls.size());
            for (const auto& url : urls)
                nodes.push_back(std::make_shared<UINode>(url, nullptr, nullptr, rowsWindow, false, words));
            return nodes;
        },
        parent, true); // names beginning with the typed text before those only containing it
}

void QueryWindowBrowsing::processLiveDirectoryUpdate(
    const QueryContainer& query, std::function<void(const std::optional<LiveDirectory::Result>&)> answer)
{
    // Numbers this request so that its answer can be recognised as the newest one on return.
    const std::uint64_t request = ++liveRequests;
    listingQueue.cancelAllOperations();
    // Spaces typed before the "/" are no part of the path.
    const std::string input(liveDirectoryPromptPath(query.baseString()).value_or(query.baseString()));
    listingQueue.addOperation([weak = weak_from_this(), request, input,
                               hidden = includeHiddenItems(), volumes = liveDirectory_.mountedVolumes(),
                               answer = std::move(answer)] {
        auto result = LiveDirectory::resolve(input, hidden, volumes);
        MainQueue::post([weak, request, result = std::move(result), answer] {
            auto self = weak.lock();
            // This has to be tested before any rows are asked for, since showListing raises the
            // counter itself. A request that fails the test never calls its answer.
            if (!self || request != self->liveRequests)
                return;
            // With no existing folder found, the watch and the rows stay untouched.
            if (!result || !result->lastValid) {
                answer(std::nullopt);
                return;
            }
            // The narrowed listing follows its folder too.
            const auto watched = result->folderToWatch          ? result->folderToWatch
                                 : result->lastValidIsDirectory ? result->lastValid
                                                                : std::nullopt;
            // Set only when the folder differs, so typing another letter of a name within the same
            // folder leaves the watch alone.
            if (watched && self->liveDirectory_.currentDirectory() != watched)
                self->liveDirectory_.setCurrentDirectory(*watched);
            // No display items means that the folder is listed whole; otherwise only the matching
            // entries become rows.
            if (result->displayItems.empty())
                self->showContentsOfDirectory(*result->lastValid, result->displayWordsToHighlight);
            else
                self->showItems(result->displayItems, *result->lastValid, result->displayWordsToHighlight);
            // The rows have been asked for at this point but may not have arrived yet.
            answer(result);
        });
    });
}

void QueryWindowBrowsing::liveDirectoryDidChange()
{
    // The field's text, not the last searched one: moving up a level changes the text without a search.
    const QueryContainer query(window.queryText());
    if (!query.isLiveDirectoryPrompt())
        return;
    // Captured while the old rows are still there, as the new listing replaces them.
    if (views_)
        views_->setPendingListAnchor(views_->captureListAnchor());
    // When the text no longer names a folder, no listing follows to use the anchor, so it is
    // cleared lest a later, unrelated one pick it up.
    processLiveDirectoryUpdate(query, [weak = weak_from_this()](const auto& result) {
        if (auto self = weak.lock(); self && !result && self->views_)
            self->views_->setPendingListAnchor(std::nullopt);
    });
}

// Resolves the path on the calling thread, unlike a typed text, because the caller needs the new
// text as the return value. For "/usr/lib" the upper path is "/usr"; if nothing there resolves, no
// listing starts and the text comes back unchanged.
std::string QueryWindowBrowsing::moveUpLive(const std::string& text)
{
    const std::string upper = deletingLastPathComponent(liveDirectoryPromptPath(text).value_or(text));
    const auto result = liveDirectory_.process(upper, includeHiddenItems());
    if (!result || !result->lastValid)
        return text;
    liveDirectory_.setCurrentDirectory(*result->lastValid);
    showContentsOfDirectory(*result->lastValid, {});
    return LiveDirectory::addSlashIfDirectory(upper, *result->lastValid);
}

// Goes through the query text instead of listing directly, so the field and the rows name the same
// folder.
void QueryWindowBrowsing::liveDirectoryDescend(const std::string& folder)
{
    window.searchText(liveDirectory_.dropVolumes(LiveDirectory::addSlashIfDirectory(folder, folder)));
}

void QueryWindowBrowsing::liveDirectoryShowParent(const std::string& folder)
{
    liveDirectoryDescend(deletingLastPathComponent(folder));
}

void QueryWindowBrowsing::showFolderAsLiveDirectory(const std::string& folder,
                                                    const std::optional<std::string>& selecting)
{
    // Set before the listing is asked for, so that the anchor is waiting when the rows arrive.
    if (selecting && views_)
        views_->setPendingListAnchor(ListAnchor{selecting, {*selecting}});
    liveDirectory_.setCurrentDirectory(folder);
    showContentsOfDirectory(folder, {});
}

bool QueryWindowBrowsing::performDrop(const std::vector<std::string>& urls, DroppedItems::Region region,
                                      bool fromThisWindow)
{
    if (urls.empty() || fromThisWindow)
        return false;
    LogFunc(std::to_string(urls.size()) + " items");
    // A drop here counts as accepted even when no search location can be derived from it.
    if (region == DroppedItems::Region::outsideResults) {
        if (const auto locations = DroppedItems::searchLocations(urls); !locations.empty())
            window.searchInside(locations);
        return true;
    }
    // Tested before the folder case, which would otherwise show the archive as a mere file in its
    // folder. Two archives dropped together skip this and go on to the folder case.
    if (urls.size() == 1 && DroppedItems::classify(urls[0]) == DroppedItems::Kind::browsableArchive) {
        showContainer(urls[0]);
        return true;
    }
    if (const auto target = DroppedItems::liveDirectoryTarget(urls))
        showFolderAsLiveDirectory(*target, DroppedItems::fileToReveal(urls));
    return true;
}

void QueryWindowBrowsing::pathBarFolderClicked(const std::string& folder)
{
    // The field's present text decides, not the rows: with a folder listed from the sidebar and an
    // ordinary word in the field, the click opens the folder outside the window.
    if (QueryContainer(window.queryText()).isLiveDirectoryPrompt())
        liveDirectoryDescend(folder);
    else if (views_)
        views_->openPath(folder);
}

} // namespace tarnivo
