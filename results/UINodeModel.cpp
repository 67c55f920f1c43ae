#include "results/UINodeModel.h"

#include "core/LogFunc.h"
#include "core/MainQueue.h"
#include "query/QueryContainer.h"
#include "results/FolderSizingTask.h"

#include <algorithm>
#include <unordered_set>

namespace tarnivo {

namespace {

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

} // namespace

std::shared_ptr<UINodeModel> UINodeModel::create()
{
    return create(Environment{});
}

std::shared_ptr<UINodeModel> UINodeModel::create(Environment environment)
{
    std::shared_ptr<UINodeModel> model(new UINodeModel(std::move(environment)));
    std::lock_guard lock(instancesMutex);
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
    if (model)
        MainQueue::post([model = std::move(model)] {});
}

void UINodeModel::onContentQueue(std::function<void(UINodeModel&)> work)
{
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
    return selectionDelegate.lock();
}

std::shared_ptr<const QueryContainer> UINodeModel::currentQuery() const
{
    auto delegate = selectionDelegateNow();
    return delegate ? delegate->currentQuery() : nullptr;
}

void UINodeModel::setDisplayItems(std::vector<UINode::Ptr> items)
{
    displayItems_ = std::move(items);
    for (const auto& weak : delegates)
        if (auto delegate = weak.lock())
            delegate->displayChanged();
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
    resortResults();
}

void UINodeModel::setCurrentColumn(Column column)
{
    currentColumn_ = column;
    if (column == Column::rank)
        enqueueAllNodesForContentRanking();
    if (column == Column::tags)
        enqueueAllNodesForTags();
    if (column != Column::size && folderSizeTask)
        folderSizeTask->cancel();
    scheduleFolderSizing();
    resortResults();
}

std::vector<UINode::Ptr> UINodeModel::sortNodes(const std::vector<UINode::Ptr>& nodes) const
{
    auto query = currentQuery();
    return UINode::sortNodes(nodes, currentColumn(), currentColumnReversed(), query.get(), defaults());
}

void UINodeModel::resortResults()
{
    const std::uint64_t published = generation;
    onContentQueue([published](UINodeModel& self) {
        self.keptOrder.reset(); // what the rows sort by has changed
        self.publish(self.sortedContent({}), true, nullptr, published, {});
    });
}

// MARK: The node set

UINodeModel::NodeBatch UINodeModel::batchByURL(std::vector<UINode::Ptr> nodes)
{
    NodeBatch batch;
    std::unordered_map<std::string, std::size_t> position;
    for (auto& node : nodes) {
        auto [at, added] = position.try_emplace(node->fileURL, batch.size());
        if (added)
            batch.emplace_back(node->fileURL, std::move(node));
        else
            batch[at->second].second = std::move(node); // a later row of the same path wins
    }
    return batch;
}

std::vector<UINode::Ptr> UINodeModel::sortedContent(const std::vector<UINode::Ptr>& added)
{
    auto query = currentQuery();
    auto ordering = SortedNodes::orderingFor(currentColumn(), currentColumnReversed(), query.get(), defaults());
    if (keptOrder && keptOrder->ordering() == ordering) {
        keptOrder->merge(added);
    } else {
        keptOrder.emplace(std::move(ordering));
        keptOrder->merge(contentOrder);
    }
    return keptOrder->nodes();
}

void UINodeModel::addMoreNodes(std::vector<UINode::Ptr> nodes)
{
    const std::uint64_t published = generation;
    onContentQueue([published, nodes = std::move(nodes)](UINodeModel& self) mutable {
        self.mergeNode(batchByURL(std::move(nodes)), published, [weak = self.weak_from_this()] {
            if (auto model = weak.lock())
                model->scheduleFolderSizing();
        });
    });
}

void UINodeModel::showResults(std::vector<UINode::Ptr> items, std::function<void()> onCompletion)
{
    const std::uint64_t published = generation;
    onContentQueue([published, items = std::move(items), onCompletion = std::move(onCompletion)](
                       UINodeModel& self) mutable {
        self.content.clear();
        self.contentOrder.clear();
        self.keptOrder.reset();
        self.mergeNode(batchByURL(std::move(items)), published, std::move(onCompletion));
    });
}

void UINodeModel::mergeNode(NodeBatch batch, std::uint64_t published, std::function<void()> onCompletion)
{
    std::unordered_map<std::string, bool> newURLs;
    std::vector<UINode::Ptr> added;
    std::vector<UINode::Ptr> rankRequired;
    const bool sortedByRank = currentColumn() == Column::rank;
    for (auto& [url, node] : batch) {
        if (!content.try_emplace(url, node).second)
            continue; // the row already held stays, with its state
        contentOrder.push_back(node);
        added.push_back(node);
        newURLs.emplace(url, true);
        if (sortedByRank && node->tryCollectSummaryLines())
            rankRequired.push_back(node);
    }
    if (!rankRequired.empty())
        onMain([rankRequired](UINodeModel& self) { self.addRequiredChecks(rankRequired); });
    publish(sortedContent(added), false, &newURLs, published, std::move(onCompletion));
}

// Re-sorts the children of rows that have any (with `newURLs`, only where a child is among them) and
// hands the child orders and the display list to the main queue in one operation.
void UINodeModel::publish(std::vector<UINode::Ptr> sorted, bool allChildren,
                          const std::unordered_map<std::string, bool>* newURLs, std::uint64_t published,
                          std::function<void()> onCompletion)
{
    std::vector<std::pair<UINode::Ptr, UINode::Changable>> changes;
    for (const auto& node : sorted) {
        auto state = node->state();
        if (state->children.empty())
            continue;
        if (!allChildren && std::none_of(state->children.begin(), state->children.end(), [&](const auto& child) {
                return newURLs->contains(child->fileURL);
            }))
            continue;
        auto children = sortNodes(state->children);
        if (UINode::sameIDs(children, state->children))
            continue;
        UINode::Changable next = *state;
        next.children = std::move(children);
        changes.emplace_back(node, std::move(next));
    }
    onMain([sorted = std::move(sorted), changes = std::move(changes), published,
            onCompletion = std::move(onCompletion)](UINodeModel& self) mutable {
        if (published == self.generation) {
            for (auto& [node, state] : changes)
                node->changed(std::move(state));
            self.setDisplayItems(std::move(sorted));
        }
        if (onCompletion)
            onCompletion();
    });
}

void UINodeModel::removeNodes(std::vector<UINode::Ptr> items)
{
    const std::uint64_t published = generation;
    onContentQueue([published, items = std::move(items)](UINodeModel& self) {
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
        std::erase_if(self.contentOrder, [&](const UINode::Ptr& node) { return gone.contains(node->id); });
        self.keptOrder.reset();
        std::erase_if(self.content, [&](const auto& entry) { return gone.contains(entry.second->id); });
        self.onMain([published, gone](UINodeModel& main) {
            if (published != main.generation)
                return;
            std::vector<UINode::Ptr> filtered;
            for (const auto& node : main.displayItems_)
                if (!gone.contains(node->id))
                    filtered.push_back(node);
            if (filtered.size() != main.displayItems_.size())
                main.setDisplayItems(std::move(filtered));
        });
    });
}

void UINodeModel::substituteItems(const UINode::Ptr& old, const UINode::Ptr& replacement)
{
    const std::uint64_t published = generation;
    onContentQueue([published, old, replacement](UINodeModel& self) {
        self.keptOrder.reset();
        auto [held, added] = self.content.try_emplace(old->fileURL, replacement);
        if (!added) {
            std::replace(self.contentOrder.begin(), self.contentOrder.end(), held->second, replacement);
            held->second = replacement;
        } else {
            self.contentOrder.push_back(replacement);
        }
        self.onMain([published, old, replacement](UINodeModel& main) {
            if (published != main.generation)
                return;
            auto& items = main.displayItems_;
            auto at = std::find_if(items.begin(), items.end(), [&](const auto& n) { return n->id == old->id; });
            if (at == items.end())
                return;
            std::vector<UINode::Ptr> next = items;
            next[static_cast<std::size_t>(at - items.begin())] = replacement;
            main.setDisplayItems(std::move(next));
        });
    });
}

void UINodeModel::removeOldestItemsOver(std::size_t maxItems)
{
    onContentQueue([maxItems](UINodeModel& self) {
        if (self.contentOrder.size() <= maxItems)
            return;
        std::vector<UINode::Ptr> newest = self.contentOrder;
        std::stable_sort(newest.begin(), newest.end(),
                         [](const auto& a, const auto& b) { return a->nodeCreated > b->nodeCreated; });
        newest.resize(maxItems);
        self.showResults(std::move(newest), {});
    });
}

void UINodeModel::stop()
{
    if (selectionSizeTask)
        selectionSizeTask->cancel();
    if (folderSizeTask)
        folderSizeTask->cancel();
    contentQueue.cancelAllOperations();
    contentQueue.waitUntilAllOperationsAreFinished();
}

void UINodeModel::clear()
{
    stop();
    ++generation;
    setDisplayItems({});
    onContentQueue([](UINodeModel& self) {
        self.content.clear();
        self.contentOrder.clear();
        self.keptOrder.reset();
    });
}

} // namespace tarnivo
