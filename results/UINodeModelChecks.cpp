/*
 * Checks rows in the background for details they still lack and loads their thumbnails.
 * nodesBecameVisible and addRequiredChecks feed checkQueue, and a repeating main-queue timer turns
 * that queue into operations. Each operation takes at most one row, checks it on a worker and
 * hands the result to the main thread. Applying a result updates the row and asks for more
 * operations, so a burst of work need not wait for the timer. Changes that can move rows only set
 * dirty flags, and the next tick sorts once for all of them.
 */
#include "core/MainQueue.h"
#include "query/QueryContainer.h"
#include "results/UINodeModel.h"

namespace tarnivo {

namespace {

// Time between the end of one tick and the next one, since the timer is armed again only after its
// tick has run.
constexpr double checkTimerPeriod = 0.2;

} // namespace

void UINodeModel::setupVisibleItemsChecks()
{
    createCheckNodesTimer();
}

void UINodeModel::createCheckNodesTimer()
{
    // Raising the generation retires the timer armed before: with 4 pending this makes 5, and the
    // old callback finds that 4 is no longer current and ends without arming itself again.
    armCheckTimer(++checkTimerGeneration);
}

// The timer holds the model weakly; a newer timer makes this one stop.
void UINodeModel::armCheckTimer(std::uint64_t timer)
{
    MainQueue::postAfter(checkTimerPeriod, [weak = weak_from_this(), timer] {
        auto self = weak.lock();
        if (!self || self->checkTimerGeneration != timer)
            return;
        self->checkTimerTick();
        // Compared again in case the tick itself started a newer timer; arming regardless would
        // keep two chains running.
        if (self->checkTimerGeneration == timer)
            self->armCheckTimer(timer);
    });
}

void UINodeModel::checkTimerTick()
{
    addCheckOperations(visualHint);
    const Column column = currentColumn();
    bool resort = false;
    // A flag is cleared only while its column is the current one. A rank change under another
    // column stays marked here until rank is current, and several changes since the last tick cost
    // one sort.
    for (auto [dirty, dirtyColumn] : {std::pair{&ranksDirty, Column::rank}, std::pair{&tagsDirty, Column::tags},
                                      std::pair{&sizeDirty, Column::size}})
        if (*dirty && column == dirtyColumn) {
            *dirty = false;
            resort = true;
        }
    if (resort)
        resortResults();
}

void UINodeModel::nodesBecameVisible(const std::vector<UINode::Ptr>& nodes, const std::vector<UINode::Ptr>& upcoming,
                                     VisualState hint)
{
    visualHint = hint;
    // Against the requests themselves, not the rows last reported: a new display list empties that report,
    // and the rows it dropped must not keep the loader busy.
    cancelThumbnails(nodes);
    if (!UINode::sameIDs(nodes, lastVisibleNodes)) {
        auto visible = nodesNeedingVisibilityCheck(nodes, hint);
        auto next = nodesNeedingVisibilityCheck(upcoming, hint);
        checkQueue.access([&](VisibleCheckQueue& queue) { queue.show(visible, next); });
        lastVisibleNodes = nodes;
        // Rows new on screen may be folders without a size. The call does nothing while a sizing
        // pass is running, as that pass schedules another at its end.
        scheduleFolderSizing();
    }
    if (hint == VisualState::icons)
        for (const auto& node : nodes)
            requestThumbnailIfNeeded(node);
}

// Loads a preview only when the one held is smaller than wanted: a row with 64 pixels is loaded
// again for 128 but not for 32. A load already under way for the row is left to finish.
void UINodeModel::requestThumbnailIfNeeded(const UINode::Ptr& node)
{
    const std::int64_t pixels = ThumbnailLoading::pixelSize(thumbnailPointSize, thumbnailScale);
    const auto state = node->state();
    if (!state->isPreviewEligible || state->displayPreviewPixelSize >= pixels)
        return;
    if (const auto it = thumbnailTokens.find(node.get()); it != thumbnailTokens.end()) {
        // The map is keyed by address, and a new row can be allocated where a destroyed one was.
        // An expired node shows that the entry belonged to the old row, so it must not block this
        // load.
        if (!it->second.node.expired())
            return;
        thumbnailTokens.erase(it);
    }
    // Model and row are held weakly, so a pending load keeps neither alive.
    auto deliver = [weak = weak_from_this(), weakNode = std::weak_ptr<UINode>(node), pixels](const ImageRef& image) {
        auto self = weak.lock();
        auto row = weakNode.lock();
        if (!self || !row)
            return;
        // The finished request goes first, so that a larger size can be asked for later.
        self->thumbnailTokens.erase(row.get());
        auto changes = row->dynamic();
        changes.displayPreview = image;
        // Records the size asked for, not the image's own; an image too small to fill it is then
        // not requested again at the same size.
        changes.displayPreviewPixelSize = pixels;
        row->changed(std::move(changes));
        self->tellDelegateToReloadNode(row);
    };
    if (auto token = ThumbnailLoading::shared()->load(node->fileURL, node->modificationDate, thumbnailPointSize,
                                                      thumbnailScale, std::move(deliver), nullptr))
        thumbnailTokens[node.get()] = {node, std::move(token)};
}

// A request survives only if its row is both shown and still alive; matching the address alone
// could keep the request of a destroyed row. With no rows shown, every request is cancelled.
void UINodeModel::cancelThumbnails(const std::vector<UINode::Ptr>& shown)
{
    if (thumbnailTokens.empty())
        return;
    std::unordered_set<const UINode*> keep;
    for (const auto& node : shown)
        keep.insert(node.get());
    const auto loader = ThumbnailLoading::shared();
    for (auto it = thumbnailTokens.begin(); it != thumbnailTokens.end();) {
        if (keep.contains(it->first) && !it->second.node.expired()) {
            ++it;
            continue;
        }
        loader->cancel(it->second.token);
        it = thumbnailTokens.erase(it);
    }
}

// One reason is enough: details not loaded, summary lines still to collect, or no check yet for
// this visual state. A row fully checked under one state is therefore returned again under
// another.
std::vector<UINode::Ptr> UINodeModel::nodesNeedingVisibilityCheck(const std::vector<UINode::Ptr>& nodes,
                                                                  VisualState hint)
{
    std::vector<UINode::Ptr> needing;
    for (const auto& node : nodes) {
        auto state = node->state();
        if (!state->hasLoadedAdditionalDetails || state->tryCollectSummaryLines ||
            !state->visualStatesChecked.contains(hint))
            needing.push_back(node);
    }
    return needing;
}

void UINodeModel::addRequiredChecks(const std::vector<UINode::Ptr>& nodes)
{
    checkQueue.access([&](VisibleCheckQueue& queue) { queue.require(nodes); });
}

// The test runs later on the content queue, so needsCheck must own whatever it captures. Matches
// go back to the main thread in one batch, and nothing is posted when there are none.
void UINodeModel::queueScan(std::function<bool(const UINode&)> needsCheck)
{
    onContentQueue([needsCheck = std::move(needsCheck)](UINodeModel& self) {
        std::vector<UINode::Ptr> wanted;
        for (const auto& node : self.contentOrder)
            if (needsCheck(*node))
                wanted.push_back(node);
        if (!wanted.empty())
            self.onMain([wanted](UINodeModel& main) { main.addRequiredChecks(wanted); });
    });
}

void UINodeModel::enqueueAllNodesForTags()
{
    queueScan([](const UINode& node) { return !node.state()->hasLoadedTagNames; });
}

void UINodeModel::enqueueAllNodesForContentRanking()
{
    queueScan([](const UINode& node) { return node.tryCollectSummaryLines(); });
}

void UINodeModel::clearCheckNodes()
{
    checkQueue.access([](VisibleCheckQueue& queue) { queue.removeAll(); });
}

bool UINodeModel::anyNewlyVisibleNodes()
{
    for (const auto& model : allInstances())
        if (model->checkQueue.read([](const VisibleCheckQueue& queue) { return queue.hasForegroundWork(); }))
            return true;
    return false;
}

// With foreground work and 1 operation queued this gives 2. With none and 3 still queued it gives
// -2, and the caller's loop then adds nothing.
int UINodeModel::freeCheckSlots(bool hasForegroundWork, int queued)
{
    return (hasForegroundWork ? 3 : 1) - queued;
}

void UINodeModel::addCheckOperations(VisualState hint)
{
    auto delegate = selectionDelegateNow();
    auto progress = delegate ? delegate->progressView() : nullptr;
    auto query = delegate ? delegate->currentQuery() : nullptr;
    auto [foreground, hasNearby] = checkQueue.read([](const VisibleCheckQueue& queue) {
        return std::pair{queue.hasForegroundWork(), !queue.nearby.empty()};
    });
    if (!foreground && progress)
        progress->stopUIUpdateProgress();
    // Nearby rows are only worth the effort while the app is active and no search runs; foreground
    // work goes ahead in either case.
    const bool idle = appIsActive && !searchesInProgress();
    if (!foreground && (!idle || !hasNearby))
        return;
    const int slots = freeCheckSlots(foreground, numberOfVisibleItemsQueued.value());
    for (int i = 0; i < slots; ++i) {
        // Counted before the operation is handed over, because runCheck takes one off as it starts
        // and could otherwise get there first.
        numberOfVisibleItemsQueued.access([](int& queued) { ++queued; });
        visibleCheckQueue.addOperation([weak = weak_from_this(), idle, progress, query, hint] {
            auto self = weak.lock();
            if (!self)
                return;
            self->runCheck(idle, progress, query, hint);
            // This may be the last reference, so it is passed on for the model to be released on
            // the main thread rather than on this worker.
            releaseOnMain(std::move(self));
        });
    }
}

void UINodeModel::runCheck(bool idle, std::shared_ptr<UIUpdateProgress> progress,
                           std::shared_ptr<const QueryContainer> query, VisualState hint)
{
    // Lowered before the check begins, so the count covers operations that wait, not those that
    // run.
    numberOfVisibleItemsQueued.access([](int& queued) { --queued; });
    // The row is picked now rather than when the operation was queued, so rows that have since
    // come into view are considered. An operation that finds nothing to take just ends.
    auto taken = checkQueue.access([idle](VisibleCheckQueue& queue) { return queue.popNext(idle); });
    if (!taken)
        return;
    auto [node, fromNearby] = std::move(*taken);
    if (!fromNearby && progress)
        MainQueue::post([progress] { progress->startUIUpdateProgress(); });
    const UINode::CheckSources sources{defaults(), LabelTagManager::shared()};
    auto result = node->visibleOnScreenChecksModern(query.get(), hint, sources);
    onMain([node = node, result = std::move(result), hint, query](UINodeModel& self) mutable {
        self.applyCheckResult(node, std::move(result), hint, query);
    });
}

void UINodeModel::applyCheckResult(const UINode::Ptr& node, UINode::VisibleCheckResult result, VisualState hint,
                                   const std::shared_ptr<const QueryContainer>& query)
{
    using Action = UINode::VisibleCheckResultAction;
    switch (result.action) {
    case Action::none:
        break;
    case Action::changed:
        node->changed(std::move(result.changes));
        break;
    case Action::remove:
        removeNodes({node});
        break;
    case Action::reload: {
        // Read before changed() below replaces it, to tell whether the sort by rank is affected.
        const std::int64_t oldRank = node->contentSearchResultsRank();
        UINode::Changable& changes = result.changes;
        if (result.foundItems && !result.foundItems->empty()) {
            const auto& items = *result.foundItems;
            const auto* content =
                query ? dynamic_cast<const ContentSearchingCommand*>(query->commandWithRole(CommandRole::contentSearch).get())
                      : nullptr;
            const auto words = content ? content->wordsToSearchFor() : std::vector<std::string>{};
            node->setFoundItems(items);
            changes.kind = UINode::Kind::fileWithFoundItems;
            // Emptied first so that a repeated check replaces the found items instead of listing
            // them twice.
            changes.children.clear();
            for (const FoundItem& item : items)
                changes.children.push_back(
                    std::make_shared<UINode>(item, words, node->fileURL, node->environmentWindow, nullptr));
            // The lines are now collected; left set, this would make nodesNeedingVisibilityCheck
            // return the row again.
            changes.tryCollectSummaryLines = false;
        }
        // The search result kept with the row carries its own copy of the rank, which must agree
        // with the new state.
        node->suppliedSearchResult.access([&](std::optional<SearchResult>& r) {
            if (r)
                r->contentSearchResultsRank = changes.contentSearchResultsRank;
        });
        node->changed(changes);
        if (node->contentSearchResultsRank() != oldRank)
            ranksDirty = true;
        if (currentColumn() == Column::tags)
            tagsDirty = true;
        tellDelegateToReloadNode(node);
        if (hint == VisualState::icons)
            requestThumbnailIfNeeded(node);
        break;
    }
    }
    // Reached after every action, even none, so the slot this check used is filled again without
    // waiting for a tick.
    onMain([hint](UINodeModel& self) { self.addCheckOperations(hint); });
}

} // namespace tarnivo
