/*
 * Works out folder sizes on sizing tasks, for the size column and for the selection's total. A
 * column pass collects unsized folders on the content queue, picks and marks them on the main
 * thread, then measures them one by one and posts each size back. When a pass ends it schedules
 * another, which stops once nothing is left to size. folderSizeTask, read and set on the main
 * thread, keeps passes from overlapping; the selection has its own task, which a new selection
 * cancels.
 */
#include "core/MainQueue.h"
#include "core/Preferences.h"
#include "results/FolderSizingTask.h"
#include "results/UINodeModel.h"

#include <unordered_set>

namespace tarnivo {

namespace {

// How long a paused pass sleeps before it asks again whether it may go on.
constexpr double pauseStep = 1.0;

bool isUnsizedFolder(const UINode& node)
{
    auto state = node.state();
    return state->kind == UINode::Kind::folder && !state->hasCalculatedFolderSize;
}

} // namespace

bool UINodeModel::sizeColumnIsVisible() const
{
    return Preferences::boolValue(Preferences::Keys::sizeIsVisible, defaults());
}

bool UINodeModel::shouldPauseFolderSizing() const
{
    return !appIsActive || searchesInProgress();
}

// Folders on screen come first, in their row order; the others matter only when size decides the
// order. With A and B visible and B and C unsized at top level, a size sort gives A, B, C and any
// other sort gives A, B. The ID set keeps B from being listed twice.
std::vector<UINode::Ptr> UINodeModel::foldersToSize(const std::vector<UINode::Ptr>& topLevelUnsized,
                                                    const std::vector<UINode::Ptr>& visible, bool sizeSorted)
{
    std::vector<UINode::Ptr> list;
    std::unordered_set<Uuid> visibleIDs;
    for (const auto& node : visible) {
        visibleIDs.insert(node->id);
        if (isUnsizedFolder(*node))
            list.push_back(node);
    }
    if (sizeSorted)
        for (const auto& node : topLevelUnsized)
            if (!visibleIDs.contains(node->id))
                list.push_back(node);
    return list;
}

void UINodeModel::scheduleFolderSizing()
{
    if (folderSizeTask || !sizeColumnIsVisible())
        return;
    onContentQueue([](UINodeModel& self) {
        std::vector<UINode::Ptr> unsized;
        for (const auto& node : self.contentOrder)
            if (isUnsizedFolder(*node))
                unsized.push_back(node);
        self.onMain([unsized = std::move(unsized)](UINodeModel& main) {
            // Tested a second time because another pass may have started while the content queue
            // was scanning.
            if (main.folderSizeTask)
                return;
            const bool sizeSorted = main.currentColumn() == Column::size;
            auto list = foldersToSize(unsized, main.lastVisibleNodes, sizeSorted);
            if (list.empty())
                return;
            // Marked before the task starts; endFolderSizingPass takes the mark off folders the
            // pass did not reach.
            for (const auto& node : list)
                node->markSizeCalculating();
            main.folderSizeTask = main.sizingQueues.start(
                sizeSorted ? FolderSizingTask::Priority::userInitiated : FolderSizingTask::Priority::utility,
                [weak = main.weak_from_this(), list, sizeSorted](FolderSizingTask& task) {
                    auto self = weak.lock();
                    if (!self)
                        return;
                    auto shouldPause = [&] {
                        try {
                            // The pause conditions are read on the main thread, so this worker
                            // waits for the answer.
                            return MainQueue::sync([&] { return self->shouldPauseFolderSizing(); });
                        } catch (const std::exception&) {
                            task.cancel(); // the main queue is gone
                            // Returning false ends the waiting loop, and the cancellation test
                            // after it then leaves the pass.
                            return false;
                        }
                    };
                    for (const auto& node : list) {
                        if (task.isCancelled())
                            break;
                        while (shouldPause() && !task.isCancelled())
                            task.sleep(pauseStep);
                        if (task.isCancelled())
                            break;
                        const std::uint64_t size = task.calculateFolderSize(node->fileURL);
                        // A cancelled calculation may have stopped partway, so its number is
                        // dropped rather than stored as the folder's size.
                        if (task.isCancelled())
                            break;
                        MainQueue::post([self, node, size, sizeSorted] {
                            // Under a size sort the new size can move the row, so the next check
                            // tick sorts again, once for all sizes that arrived. Otherwise
                            // redrawing this one row is enough.
                            node->setCalculatedFolderSize(size);
                            if (sizeSorted)
                                self->sizeDirty = true;
                            else
                                self->tellDelegateToReloadNode(node);
                        });
                    }
                    // Posted after the sizes, and also when the pass was cancelled. The comparison
                    // keeps a pass that has been replaced from ending its successor.
                    MainQueue::post([self, list, ended = task.shared_from_this()] {
                        if (self->folderSizeTask == ended)
                            self->endFolderSizingPass(list);
                    });
                    releaseOnMain(std::move(self));
                });
        });
    });
}

void UINodeModel::endFolderSizingPass(const std::vector<UINode::Ptr>& list)
{
    for (const auto& node : list)
        node->clearSizeCalculatingIfPending();
    folderSizeTask = nullptr;
    // Picks up folders that scrolled into view during the pass, since its list was fixed at the
    // start.
    scheduleFolderSizing();
}

// Reports the item count and total bytes of the selection, and sizes folders only where no size is
// known. A 10-byte file, an unsized folder of 90 bytes and a found item give 2 items and 100
// bytes. An empty selection reports zeros at once, without a task.
void UINodeModel::updateSelectionSize(std::vector<UINode::Ptr> nodes)
{
    if (selectionSizeTask)
        selectionSizeTask->cancel();
    if (nodes.empty()) {
        auto delegate = selectionDelegateNow();
        if (delegate)
            delegate->selectionSizeCalculated(0, 0);
        return;
    }
    selectionSizeTask = sizingQueues.start(
        FolderSizingTask::Priority::userInitiated, [weak = weak_from_this(), nodes](FolderSizingTask& task) {
            auto self = weak.lock();
            if (!self)
                return;
            std::uint64_t total = 0;
            std::int64_t count = 0;
            for (const auto& node : nodes) {
                if (task.isCancelled())
                    break;
                auto state = node->state();
                // A found item lies inside a file and has no size of its own to add, so it is not
                // counted either.
                if (state->kind == UINode::Kind::foundItem)
                    continue;
                ++count;
                if (state->kind != UINode::Kind::folder || state->hasCalculatedFolderSize) {
                    total = FolderSizingTask::saturatingAdd(total, state->totalSize);
                    continue;
                }
                const std::uint64_t size = task.calculateFolderSize(node->fileURL);
                if (task.isCancelled())
                    break;
                // The size is given to the row too, so neither the column nor a later selection
                // has to measure this folder again.
                MainQueue::post([self, node, size] {
                    node->setCalculatedFolderSize(size);
                    self->tellDelegateToReloadNode(node);
                });
                total = FolderSizingTask::saturatingAdd(total, size);
            }
            // A cancelled task holds a partial total for an old selection, so it reports nothing.
            if (!task.isCancelled())
                MainQueue::post([self, count, total] {
                    auto delegate = self->selectionDelegateNow();
                    if (delegate)
                        delegate->selectionSizeCalculated(count, total);
                });
            releaseOnMain(std::move(self));
        });
}

} // namespace tarnivo
