/*
 * Deletes the chosen items after a confirmation, one at a time on a background queue. deleteUI
 * filters the nodes, asks, and hands them to a worker that shows its progress as a cancellable
 * activity. Activity updates and error reports are posted to the main queue, while file removal
 * and model updates run on the worker's thread. User cancellation and a failed removal stop the
 * loop through the same flag.
 */
#include "results/Deletor.h"

#include <atomic>

#include "core/ActivityItem.h"
#include "core/ActivityItemCancelProtocol.h"
#include "core/MainQueue.h"
#include "core/OperationQueue.h"
#include "platform/fs/FileRemoval.h"
#include "platform/fs/PathText.h"
#include "results/UINodeModel.h"

namespace tarnivo {

namespace {

// Must be owned by a shared_ptr before run(), because the activity item is given a weak reference
// to it for cancelling.
class DeletorWorker final : public ActivityItemCancelProtocol, public std::enable_shared_from_this<DeletorWorker> {
  public:
    DeletorWorker(std::shared_ptr<UINodeModel> model, std::vector<UINode::Ptr> items, Deletor::Environment environment)
        : model(std::move(model)), itemsToDelete(std::move(items)), environment(std::move(environment))
    {
    }

    // Only sets a flag that the loop reads between items: a removal already under way finishes,
    // and items already deleted stay deleted. The flag is atomic because the loop reads it on the
    // worker's thread.
    void cancel(ActivityItem&) override { userCancel = true; }

    void run()
    {
        const auto n = static_cast<std::int64_t>(itemsToDelete.size());
        auto item = ActivityItem::create(std::nullopt, "Deleting " + std::to_string(n) + " Item(s)", "Deleted", "",
                                         ActivityItem::Image::document, true, weak_from_this(),
                                         environment.activities);
        MainQueue::post([item, n] {
            item->setTotalUnitCount(n);
            item->save();
        });
        for (std::int64_t i = 0; i < n && !userCancel.load();) {
            const auto& node = itemsToDelete[static_cast<std::size_t>(i)];
            // A removal function in the environment takes the place of removeItem; either one
            // returns an error on failure and nothing on success.
            if (auto failure = environment.remove ? environment.remove(node->fileURL) : removeItem(node->fileURL)) {
                // The first failure ends the run: if the second of three items fails, the first is
                // gone and the third is left untouched.
                userCancel = true;
                MainQueue::post([show = environment.showError, error = *failure] {
                    if (show)
                        show(error);
                });
            } else {
                // Reached only once the file is removed, so a node whose removal failed stays in
                // the model.
                model->removeNodes({node});
            }
            ++i;
            MainQueue::post([item, i] {
                item->setCompletedUnitCount(i);
                item->save();
            });
        }
        // Runs after completion, cancellation and failure alike, so the activity does not linger.
        MainQueue::post([item] { item->remove(); });
    }

  private:
    std::shared_ptr<UINodeModel> model;
    std::vector<UINode::Ptr> itemsToDelete;
    Deletor::Environment environment;
    std::atomic<bool> userCancel{false};
};

} // namespace

// Needs at least one node, as front() on an empty vector is undefined; deleteUI checks this first.
// For three nodes the text names the first and says "2 other item(s)".
Deletor::Confirmation Deletor::confirmationFor(const std::vector<UINode::Ptr>& nodes)
{
    const std::string name = lastPathComponent(nodes.front()->fileURL);
    if (nodes.size() == 1)
        return {"Are you sure you want to delete \u201c" + name + "\u201d?",
                "This item will be deleted immediately. You can\u2019t undo this action."};
    return {"Are you sure you want to delete \u201c" + name + "\u201d and " + std::to_string(nodes.size() - 1) +
                " other item(s)?",
            "These items will be deleted immediately. You can\u2019t undo this action."};
}

void Deletor::deleteUI(std::vector<UINode::Ptr> nodes, std::shared_ptr<UINodeModel> model)
{
    // A found item's path is the file holding it: deleting it would take the whole file.
    std::erase_if(nodes, [](const UINode::Ptr& node) { return node->foundItem != nullptr; });
    // Without a confirm callback nothing is deleted. The question is built after the filtering
    // above, so its count covers only what will really be removed.
    if (nodes.empty() || !environment.confirm || !environment.confirm(confirmationFor(nodes)))
        return;
    auto worker = std::make_shared<DeletorWorker>(std::move(model), std::move(nodes), environment);
    // One queue per request; the operation holds the worker and the queue until it ends.
    auto queue = std::make_shared<OperationQueue>(1, "Deletor");
    queue->addOperation([worker, queue]() mutable {
        worker->run();
        queue.reset();
    });
}

} // namespace tarnivo
