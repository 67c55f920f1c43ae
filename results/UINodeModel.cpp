/*
 * Keeps the rows of a results window in two stages. Changes to the node set run one after another
 * on the content queue, which merges or drops rows, keeps them in display order and works out the
 * difference from the list last published. That difference goes to the main queue in one or more
 * parts, and there the display list is swapped and the views are told, a part per turn.
 * Publications carry the generation their work was asked for in, and clear() advances that number,
 * so rows from before a clear are not shown after it.
 */
#include "results/UINodeModel.h"

#include "core/LogFunc.h"
#include "core/MainQueue.h"
#include "query/QueryContainer.h"
#include "results/FolderSizingTask.h"

#include <algorithm>
#include <unordered_set>

namespace tarnivo {

namespace {

// Held around each use of instances(), which hands out an unguarded reference.
std::mutex instancesMutex;
std::vector<std::weak_ptr<UINodeModel>>& instances()
{
    static std::vector<std::weak_ptr<UINodeModel>> models;
    return models;
}

std::unordered_set<Uuid> idsOf(const std::vector<UINode::Ptr>& nodes)
{
    std::unordered_set<Uuid> ids;
    for (const auto& node : nodes)
        ids.insert(node->id);
    return ids;
}

// The change from `old` to `next`, row by row: a row is kept when its node is listed again, or when a
// node made anew for its file (`replacedID`) takes its place.
DisplayChange changeBetween(const std::vector<UINode::Ptr>& old, const std::vector<UINode::Ptr>& next)
{
    // Indices in `removed` are old positions and those in `inserted` new ones, while `replaced`
    // and `keptOrder` count kept rows only. For example, [A, B, C] to [C, A, D] gives removed {1},
    // inserted {2} and keptOrder {1, 0}: of the kept rows, A now comes second and C first.
    DisplayChange change;
    std::unordered_map<const UINode*, std::uint32_t> positions;
    std::unordered_map<Uuid, std::uint32_t> replacements;
    positions.reserve(next.size());
    for (std::uint32_t j = 0; j < next.size(); ++j) {
        positions.emplace(next[j].get(), j);
        if (next[j]->replacedID)
            replacements.emplace(*next[j]->replacedID, j);
    }
    // Marks an old row that has no place in `next`; a real position must therefore stay below
    // UINT32_MAX.
    constexpr std::uint32_t gone = UINT32_MAX;
    std::vector<char> kept(next.size(), 0), replaced(next.size(), 0);
    std::vector<std::uint32_t> placeOf(old.size(), gone);
    for (std::uint32_t i = 0; i < old.size(); ++i)
        if (const auto at = positions.find(old[i].get()); at != positions.end()) {
            placeOf[i] = at->second;
            kept[at->second] = 1;
        }
    // Only then a row made anew takes the place of the row it replaces: it may be an old row itself.
    if (!replacements.empty())
        for (std::uint32_t i = 0; i < old.size(); ++i)
            if (const auto by = replacements.find(old[i]->id);
                placeOf[i] == gone && by != replacements.end() && !kept[by->second]) {
                placeOf[i] = by->second;
                kept[by->second] = replaced[by->second] = 1;
            }
    std::vector<std::uint32_t> keptAt; // each kept row's position in `next`, in the old order
    for (std::uint32_t i = 0; i < old.size(); ++i)
        if (placeOf[i] == gone)
            change.removed.push_back(i);
        else
            keptAt.push_back(placeOf[i]);
    // With nothing kept a reload says it all, so the per-row lists stay empty; `inserted` has not
    // been filled yet.
    if (keptAt.empty()) {
        change.reset = true;
        change.removed.clear();
        return change;
    }
    std::vector<std::uint32_t> rank(next.size());
    std::uint32_t keptSoFar = 0;
    for (std::uint32_t j = 0; j < next.size(); ++j) {
        if (!kept[j]) {
            change.inserted.push_back(j);
            continue;
        }
        if (replaced[j])
            change.replaced.push_back(keptSoFar);
        rank[j] = keptSoFar++;
    }
    // Ascending positions mean that the kept rows did not move among themselves, which an empty
    // keptOrder stands for.
    if (!std::is_sorted(keptAt.begin(), keptAt.end())) {
        change.keptOrder.reserve(keptAt.size());
        for (std::uint32_t j : keptAt)
            change.keptOrder.push_back(rank[j]);
    }
    return change;
}

} // namespace

std::shared_ptr<UINodeModel> UINodeModel::create()
{
    return create(Environment{});
}

std::shared_ptr<UINodeModel> UINodeModel::create(Environment environment)
{
    // The constructor is private, so std::make_shared cannot reach it.
    std::shared_ptr<UINodeModel> model(new UINodeModel(std::move(environment)));
    std::lock_guard lock(instancesMutex);
    // The destructor leaves its entry in the list; expired ones are swept out when the next model
    // is made.
    std::erase_if(instances(), [](const auto& weak) { return weak.expired(); });
    instances().push_back(model);
    return model;
}

UINodeModel::UINodeModel(Environment environment)
    : environment(std::move(environment)), visibleCheckQueue(3)
{
}

UINodeModel::~UINodeModel()
{
    cancelThumbnails({});
    if (folderSizeTask)
        folderSizeTask->cancel();
    if (selectionSizeTask)
        selectionSizeTask->cancel();
}

std::vector<std::shared_ptr<UINodeModel>> UINodeModel::allInstances()
{
    std::lock_guard lock(instancesMutex);
    std::vector<std::shared_ptr<UINodeModel>> live;
    for (const auto& weak : instances())
        if (auto model = weak.lock())
            live.push_back(std::move(model));
    return live;
}

const DefaultsStore& UINodeModel::defaults() const
{
    return environment.defaults ? *environment.defaults : DefaultsStore::standard();
}

bool UINodeModel::searchesInProgress() const
{
    return environment.anySearchesInProgress && environment.anySearchesInProgress();
}

// MARK: Queues

void UINodeModel::releaseOnMain(std::shared_ptr<UINodeModel> model)
{
    // The empty closure owns the reference, which therefore ends where the main queue destroys it.
    if (model)
        MainQueue::post([model = std::move(model)] {});
}

void UINodeModel::onContentQueue(std::function<void(UINodeModel&)> work)
{
    // Held weakly, the model is not kept alive by queued work; if it has gone when the turn comes,
    // the work is dropped unrun.
    contentQueue.addOperation([weak = weak_from_this(), work = std::move(work)] {
        auto self = weak.lock();
        if (!self)
            return;
        work(*self);
        releaseOnMain(std::move(self));
    });
}

void UINodeModel::onMain(std::function<void(UINodeModel&)> work)
{
    // A strong reference this time: the model stays until the main queue has run the work.
    MainQueue::post([self = shared_from_this(), work = std::move(work)] { work(*self); });
}

// MARK: Views

void UINodeModel::addDelegate(const std::shared_ptr<UINodeModelDelegate>& delegate)
{
    delegates.push_back(delegate);
}

void UINodeModel::setSelectionDelegate(const std::shared_ptr<UINodeSelectionDelegate>& delegate)
{
    std::lock_guard lock(selectionDelegateMutex);
    selectionDelegate = delegate;
}

std::shared_ptr<UINodeSelectionDelegate> UINodeModel::selectionDelegateNow() const
{
    std::lock_guard lock(selectionDelegateMutex);
    // Callers use the delegate after the lock is released, so its methods may set another
    // selection delegate without a deadlock.
    return selectionDelegate.lock();
}

std::shared_ptr<const QueryContainer> UINodeModel::currentQuery() const
{
    auto delegate = selectionDelegateNow();
    return delegate ? delegate->currentQuery() : nullptr;
}

void UINodeModel::setDisplay(DisplayChange change)
{
    // Swapped in before the views are told, so a delegate reading displayItems() finds the new
    // rows.
    DisplayList old = std::exchange(display, change.rows);
    for (const auto& weak : delegates)
        if (auto delegate = weak.lock())
            delegate->displayChanged(change);
    // Letting go of a long list touches every row: the views have let go of it, so that happens off
    // the main thread.
    change.rows.reset();
    contentQueue.addOperation([old = std::move(old)] {});
}

void UINodeModel::tellDelegateToReloadNode(const UINode::Ptr& node)
{
    for (const auto& weak : delegates)
        if (auto delegate = weak.lock())
            delegate->reloadNode(node);
}

// MARK: Sorting

void UINodeModel::setCurrentColumnReversed(bool reversed)
{
    currentColumnReversed_ = reversed;
    resort(true);
}

void UINodeModel::setCurrentColumn(Column column)
{
    // The sort queued below reads the column when it runs, not when it is asked for, so several
    // quick changes end up sorted by the newest.
    currentColumn_ = column;
    if (column == Column::rank)
        enqueueAllNodesForContentRanking();
    if (column == Column::tags)
        enqueueAllNodesForTags();
    if (column != Column::size && folderSizeTask)
        folderSizeTask->cancel();
    scheduleFolderSizing();
    resort(true);
}

std::vector<UINode::Ptr> UINodeModel::sortNodes(const std::vector<UINode::Ptr>& nodes) const
{
    // Held for the whole call, as the sort gets just a raw pointer to it.
    auto query = currentQuery();
    return UINode::sortNodes(nodes, currentColumn(), currentColumnReversed(), query.get(), defaults());
}

void UINodeModel::resortResults()
{
    resort(false);
}

void UINodeModel::resort(bool sortChosen)
{
    // Read when the work is asked for. Read on the content queue, it could already be the value a
    // later clear() set, and outdated rows would pass for current ones.
    const std::uint64_t forGeneration = generation;
    onContentQueue([forGeneration, sortChosen](UINodeModel& self) {
        self.keptOrder.reset(); // what the rows sort by has changed
        if (sortChosen)
            self.givenOrder = false;
        // keptOrder was just dropped, so this takes the full-sort path and sets it again, which
        // the next line relies on.
        self.mergeIntoOrder({});
        self.publish(self.keptOrder->nodes(), std::nullopt, true, nullptr, forGeneration, {});
    });
}

// MARK: The node set

UINodeModel::NodeBatch UINodeModel::batchByURL(std::vector<UINode::Ptr> nodes)
{
    // `nodes` holds every row until the batch is made, so the views of rows a later one displaces stay valid.
    NodeBatch batch;
    std::unordered_map<std::string_view, std::size_t> position;
    for (const auto& node : nodes) {
        // Gives each path one slot in the batch: for rows a, b and a second a, the batch is the
        // second a, then b. The slot's view is replaced along with the row, since the first row
        // may not outlive this call.
        auto [at, added] = position.try_emplace(node->fileURL, batch.size());
        if (added)
            batch.emplace_back(node->fileURL, node);
        else
            batch[at->second] = {node->fileURL, node}; // a later row of the same path wins
    }
    return batch;
}

std::optional<std::vector<std::uint32_t>> UINodeModel::mergeIntoOrder(const std::vector<UINode::Ptr>& added)
{
    auto query = currentQuery();
    auto ordering = SortedNodes::orderingFor(currentColumn(), currentColumnReversed(), query.get(), defaults());
    ordering.givenOrder = givenOrder;
    // New rows can be merged in only while the kept order follows the same rule; otherwise
    // everything is sorted again.
    if (keptOrder && keptOrder->ordering() == ordering)
        return keptOrder->merge(added);
    keptOrder.emplace(std::move(ordering));
    // Takes in the whole of contentOrder, so callers must have put new rows there first.
    keptOrder->merge(contentOrder);
    return std::nullopt;
}

void UINodeModel::addMoreNodes(std::vector<UINode::Ptr> nodes)
{
    const std::uint64_t forGeneration = generation;
    onContentQueue([forGeneration, nodes = std::move(nodes)](UINodeModel& self) mutable {
        self.mergeBatch(std::move(nodes), forGeneration);
    });
}

void UINodeModel::addMoreResults(SearchResultBatches results, EnvironmentWindow window)
{
    const std::uint64_t forGeneration = generation;
    // The query is read here: the window is not locked off the main thread, so it is never let go there.
    auto words = UINode::queryWordsOf(window);
    onContentQueue([forGeneration, results = std::move(results), window = std::move(window),
                    words = std::move(words)](UINodeModel& self) mutable {
        std::vector<UINode::Ptr> nodes;
        std::size_t count = 0;
        for (const auto& batch : results)
            count += batch.size();
        nodes.reserve(count);
        for (auto& batch : results)
            for (auto& result : batch)
                nodes.push_back(std::make_shared<UINode>(std::move(result), window, words));
        // Releases the batches before the merge instead of holding them through it.
        results = {};
        self.mergeBatch(std::move(nodes), forGeneration);
    });
}

void UINodeModel::mergeBatch(std::vector<UINode::Ptr> nodes, std::uint64_t forGeneration)
{
    // The completion waits in the model's own pendingDisplays, where a strong reference would have
    // the model keep itself alive.
    mergeNode(batchByURL(std::move(nodes)), forGeneration, [weak = weak_from_this()] {
        if (auto model = weak.lock())
            model->scheduleFolderSizing();
    });
}

void UINodeModel::showResults(std::vector<UINode::Ptr> items, std::function<void()> onCompletion)
{
    replaceRows(std::move(items), std::move(onCompletion), false);
}

void UINodeModel::showListing(std::vector<UINode::Ptr> items, std::function<void()> onCompletion)
{
    replaceRows(std::move(items), std::move(onCompletion), true);
}

void UINodeModel::replaceRows(std::vector<UINode::Ptr> items, std::function<void()> onCompletion,
                              bool inGivenOrder)
{
    const std::uint64_t forGeneration = generation;
    onContentQueue([forGeneration, items = std::move(items), onCompletion = std::move(onCompletion),
                    inGivenOrder](UINodeModel& self) mutable {
        self.givenOrder = inGivenOrder;
        // The map's keys are views of paths owned by the rows and by substitutedPaths, so it is
        // emptied before that text goes. `published` stays as it is: the change is worked out
        // against it, which is how rows given again are recognised.
        self.content.clear();
        self.substitutedPaths.clear();
        self.contentOrder.clear();
        self.keptOrder.reset();
        self.mergeNode(batchByURL(std::move(items)), forGeneration, std::move(onCompletion));
    });
}

void UINodeModel::mergeNode(NodeBatch batch, std::uint64_t forGeneration, std::function<void()> onCompletion)
{
    std::unordered_set<std::string_view> newURLs;
    std::vector<UINode::Ptr> added;
    std::vector<UINode::Ptr> rankRequired;
    const bool sortedByRank = currentColumn() == Column::rank;
    for (auto& [url, node] : batch) {
        // Against rows already held the earlier one wins, although within a batch batchByURL()
        // lets the later one win.
        if (!content.try_emplace(url, node).second)
            continue; // the row already held stays, with its state
        contentOrder.push_back(node);
        added.push_back(node);
        newURLs.insert(url);
        if (sortedByRank && node->tryCollectSummaryLines())
            rankRequired.push_back(node);
    }
    if (!rankRequired.empty())
        onMain([rankRequired](UINodeModel& self) { self.addRequiredChecks(rankRequired); });
    auto landed = mergeIntoOrder(added);
    publish(keptOrder->nodes(), std::move(landed), false, &newURLs, forGeneration, std::move(onCompletion));
}

// Re-sorts the children of rows that have any (all of them, or those with a child among `newURLs`; none
// without either) and hands the child orders and the change of the display list to the main queue in one
// operation.
void UINodeModel::publish(std::vector<UINode::Ptr> next, std::optional<std::vector<std::uint32_t>> landed,
                          bool allChildren, const std::unordered_set<std::string_view>* newURLs,
                          std::uint64_t forGeneration, std::function<void()> onCompletion)
{
    std::vector<std::pair<UINode::Ptr, UINode::Changable>> changes;
    for (const auto& node : next) {
        auto state = node->state();
        if (state->children.empty())
            continue;
        if (!allChildren && (!newURLs || std::none_of(state->children.begin(), state->children.end(), [&](const auto& child) {
                return newURLs->contains(child->fileURL);
            })))
            continue;
        auto children = sortNodes(state->children);
        if (UINode::sameIDs(children, state->children))
            continue;
        // The new order goes into a copy that the main queue applies, so it takes effect together
        // with the list.
        UINode::Changable next = *state;
        next.children = std::move(children);
        changes.emplace_back(node, std::move(next));
    }
    // A long insertion reaches the views in parts, the rows landing first in the first: each part is one
    // main-queue turn, so no turn lays out more than displayPartRows new rows.
    std::vector<DisplayChange> parts;
    // The landing positions describe the change only if the published list held all the other
    // rows; when the counts disagree, the two lists are compared instead.
    if (landed && published->size() + landed->size() == next.size()) {
        // 10,000 landed rows make three parts: [0, 4096), [4096, 8192) and [8192, 10000). With
        // none landed, parts.empty() still lets one part through, which the child changes and the
        // completion travel with.
        for (std::size_t from = 0; from < landed->size() || parts.empty(); from += displayPartRows) {
            const std::size_t to = std::min(landed->size(), from + displayPartRows);
            DisplayChange& part = parts.emplace_back();
            // The first fill of an empty list is a reload, with no positions given.
            part.reset = from == 0 && published->empty();
            if (!part.reset)
                part.inserted.assign(landed->begin() + std::ptrdiff_t(from), landed->begin() + std::ptrdiff_t(to));
            if (to == landed->size())
                break;
            // Later parts' rows land further down: the rows before this part's end stay where they are.
            auto rows = std::vector<UINode::Ptr>();
            // With 2,000 rows published and 10,000 landed, the first part lists 12,000 - (10,000 -
            // 4,096) = 6,096 rows. The walk leaves out the positions still to come, which needs
            // `landed` in ascending order.
            rows.reserve(next.size() - (landed->size() - to));
            for (std::size_t j = 0, later = to; j < next.size(); ++j) {
                if (later < landed->size() && (*landed)[later] == j)
                    ++later;
                else
                    rows.push_back(next[j]);
            }
            part.rows = std::make_shared<const std::vector<UINode::Ptr>>(std::move(rows));
        }
    } else {
        parts.push_back(changeBetween(*published, next));
    }
    // A list that was empty and stays empty has nothing to tell.
    const bool told = !published->empty() || !next.empty();
    // The last part carries the complete list, whichever branch made it. `next` is given up here,
    // so everything that reads it comes before, and `published` is set before the parts move into
    // the closure.
    parts.back().rows = std::make_shared<const std::vector<UINode::Ptr>>(std::move(next));
    published = parts.back().rows;
    onMain([parts = std::move(parts), changes = std::move(changes), forGeneration, told,
            onCompletion = std::move(onCompletion)](UINodeModel& self) mutable {
        for (std::size_t i = 0; i < parts.size(); ++i) {
            PendingDisplay pending{std::move(parts[i]), {}, forGeneration, told, {}};
            // Only the last part brings these, so the completion runs once all the rows are in.
            if (i + 1 == parts.size()) {
                pending.childChanges = std::move(changes);
                pending.onCompletion = std::move(onCompletion);
            }
            self.pendingDisplays.push_back(std::move(pending));
        }
        // Equal sizes mean that nothing was waiting before, so no turn is scheduled and the chain
        // starts here. Otherwise the turn already scheduled works its way to these parts in order.
        if (self.pendingDisplays.size() == parts.size())
            self.showNextDisplay();
    });
}

void UINodeModel::showNextDisplay()
{
    // Needs at least one pending entry. It is taken off first, so the tests of pendingDisplays
    // further down see just what follows it.
    PendingDisplay pending = std::move(pendingDisplays.front());
    pendingDisplays.pop_front();
    if (pending.generation == generation) {
        for (auto& [node, state] : pending.childChanges)
            node->changed(std::move(state));
        // A newer generation begins with a display of its own (clear()), which ends any held drawing.
        pending.change.morePartsFollow =
            !pendingDisplays.empty() && pendingDisplays.front().generation == generation;
        if (pending.told)
            setDisplay(std::move(pending.change));
        // Rows whose children were sorted again show them in their new order.
        for (const auto& [node, state] : pending.childChanges)
            tellDelegateToReloadNode(node);
    }
    // Runs for an outdated generation too, so the caller still hears of the end although nothing
    // was shown.
    if (pending.onCompletion)
        pending.onCompletion();
    // The next part in a turn of its own.
    if (!pendingDisplays.empty())
        onMain([](UINodeModel& self) { self.showNextDisplay(); });
}

void UINodeModel::removeNodes(std::vector<UINode::Ptr> items)
{
    const std::uint64_t forGeneration = generation;
    onContentQueue([forGeneration, items = std::move(items)](UINodeModel& self) {
        LogFunc("");
        const auto gone = idsOf(items);
        for (const auto& node : self.contentOrder) {
            auto state = node->state();
            if (state->children.empty())
                continue;
            std::vector<UINode::Ptr> kept;
            for (const auto& child : state->children)
                if (!gone.contains(child->id))
                    kept.push_back(child);
            if (kept.size() == state->children.size())
                continue;
            UINode::Changable next = *state;
            next.children = std::move(kept);
            self.onMain([node, next = std::move(next)](UINodeModel&) mutable { node->changed(std::move(next)); });
        }
        // A substituted row is held under the path of the row it replaced, so go by row, not by path.
        const std::size_t removed =
            std::erase_if(self.contentOrder, [&](const UINode::Ptr& node) { return gone.contains(node->id); });
        // Counts top-level rows only; children taken out above do not enter into it.
        if (removed > 0)
            self.onMain([forGeneration, removed](UINodeModel& model) {
                // Rows of a generation that a clear() outdated are no longer counted anywhere.
                if (model.generation != forGeneration)
                    return;
                if (auto delegate = model.selectionDelegateNow())
                    delegate->rowsRemoved(removed);
            });
        self.keptOrder.reset();
        std::erase_if(self.content, [&](const auto& entry) { return gone.contains(entry.second->id); });
        // Filtering the published list leaves the remaining rows in the order shown, without a
        // sort; the next merge makes the dropped keptOrder afresh.
        std::vector<UINode::Ptr> kept;
        for (const auto& node : *self.published)
            if (!gone.contains(node->id))
                kept.push_back(node);
        if (kept.size() != self.published->size())
            self.publish(std::move(kept), std::nullopt, false, nullptr, forGeneration, {});
    });
}

void UINodeModel::substituteItems(const UINode::Ptr& old, const UINode::Ptr& replacement)
{
    const std::uint64_t forGeneration = generation;
    onContentQueue([forGeneration, old, replacement](UINodeModel& self) {
        self.keptOrder.reset();
        if (const auto held = self.content.find(old->fileURL); held != self.content.end()) {
            // The replacement inherits the arrival position of the row held under that path; with
            // none held it is appended as a new arrival.
            std::replace(self.contentOrder.begin(), self.contentOrder.end(), held->second, replacement);
            // emplace() below leaves an existing key alone, so the old entry has to go first.
            self.content.erase(held);
        } else {
            self.contentOrder.push_back(replacement);
        }
        // The key outlives the row it was taken from.
        self.content.emplace(self.substitutedPaths.emplace_back(old->fileURL), replacement);
        const auto& shown = *self.published;
        const auto at = std::find_if(shown.begin(), shown.end(), [&](const auto& n) { return n->id == old->id; });
        // A row that is not on show changes just the node set; the next full sort brings the
        // replacement into the list.
        if (at == shown.end())
            return;
        std::vector<UINode::Ptr> next = shown;
        // The replacement stays at this position until the next sort, even if it would sort
        // elsewhere. When its replacedID names the old row, changeBetween() can report the row as
        // replaced rather than as one gone and another new.
        next[static_cast<std::size_t>(at - shown.begin())] = replacement;
        self.publish(std::move(next), std::nullopt, false, nullptr, forGeneration, {});
    });
}

void UINodeModel::removeOldestItemsOver(std::size_t maxItems)
{
    onContentQueue([maxItems](UINodeModel& self) {
        if (self.contentOrder.size() <= maxItems)
            return;
        std::vector<UINode::Ptr> newest = self.contentOrder;
        // Newest first, with rows of equal age in arrival order, so among equals the later
        // arrivals are cut. Of five rows with maxItems 3, the last two in this order go.
        std::stable_sort(newest.begin(), newest.end(),
                         [](const auto& a, const auto& b) { return a->nodeCreated > b->nodeCreated; });
        newest.resize(maxItems);
        // Queues the replacement behind this operation; it also ends a listing's given order.
        self.showResults(std::move(newest), {});
    });
}

void UINodeModel::cancelPendingWork()
{
    if (selectionSizeTask)
        selectionSizeTask->cancel();
    if (folderSizeTask)
        folderSizeTask->cancel();
    contentQueue.cancelAllOperations();
}

void UINodeModel::stop()
{
    cancelPendingWork();
    contentQueue.waitUntilAllOperationsAreFinished();
}

void UINodeModel::clear()
{
    // The running work publishes for the generation it began in, which this one outdates.
    cancelPendingWork();
    // The cancel drops waiting work, and the new number turns away publications that are under way
    // or already on the main queue.
    ++generation;
    DisplayChange change;
    change.rows = std::make_shared<const std::vector<UINode::Ptr>>();
    change.reset = true;
    setDisplay(std::move(change));
    // Queued after the cancel, which could otherwise drop it. `published` has to become empty as
    // well, or the next change would be worked out against rows the views no longer have.
    onContentQueue([](UINodeModel& self) {
        self.content.clear();
        self.substitutedPaths.clear();
        self.contentOrder.clear();
        self.keptOrder.reset();
        self.givenOrder = false;
        self.published = std::make_shared<const std::vector<UINode::Ptr>>();
    });
}

} // namespace tarnivo
