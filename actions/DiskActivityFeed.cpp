/*
 * Turns the paths reported by an event stream into rows of a model. `addNewItems` builds the rows
 * on a serial queue and posts them to the main queue, where they are merged and the list is
 * trimmed. A generation number, raised by clearing and closing, decides there whether a finished
 * batch is still wanted.
 */
#include "actions/DiskActivityFeed.h"

#include "core/AppFolders.h"
#include "core/MainQueue.h"

#include <unordered_set>

namespace tarnivo {

FSEventStream::Sources DiskActivityFeed::systemSources(const std::vector<std::string>& userVolumes)
{
    FSEventStream::Sources sources;
    sources.fileSystems.push_back("/");
    if (const auto home = AppFolders::homeFolder())
        sources.trees.push_back(home->string());
    // "/" is already listed above as a file system, so it is passed over here and is never added
    // to the trees.
    for (const auto& volume : userVolumes)
        if (volume != "/") {
            sources.fileSystems.push_back(volume);
            sources.trees.push_back(volume);
        }
    return sources;
}

DiskActivityFeed::DiskActivityFeed(std::shared_ptr<UINodeModel> model, FSEventStream::Sources sources)
    : model(std::move(model)), sources(std::move(sources))
{
}

DiskActivityFeed::~DiskActivityFeed() { close(); }

void DiskActivityFeed::start(FSEventStream::Started started)
{
    // `close` keeps the pointer, so a closed feed can't be started again either.
    if (stream)
        return;
    stream = FSEventStream::make(sources);
    // The stream calls nobody once it is invalidated, which this feed does before it goes.
    stream->open([this](std::vector<std::string> paths) { addNewItems(std::move(paths)); },
                 [this, started = std::move(started)](std::optional<FSEventStream::Error> failure) {
                     streamStarted = !failure;
                     if (started)
                         started(failure);
                 });
}

std::optional<std::string> DiskActivityFeed::stopStartButton()
{
    // Set by a successful start and reset by `close`, so `stream` exists whenever the code below
    // runs.
    if (!streamStarted)
        return std::nullopt;
    paused = !paused;
    if (paused)
        stream->stop();
    else
        stream->start();
    return paused ? "Continue" : "Pause";
}

void DiskActivityFeed::clearButton()
{
    // Cancelling alone can't reach a batch already posted to the main queue. A batch made under
    // generation 3 finds 4 there and is dropped.
    ++*generation;
    rows.cancelAllOperations();
    if (auto rowsModel = model.lock())
        rowsModel->clear();
}

void DiskActivityFeed::close()
{
    // Order matters: the stream is silenced first so that no new batches arrive, then the waiting
    // ones are cancelled and a running one is awaited.
    if (stream)
        stream->invalidate();
    streamStarted = false;
    ++*generation;
    rows.cancelAllOperations();
    rows.waitUntilAllOperationsAreFinished();
}

void DiskActivityFeed::addNewItems(std::vector<std::string> paths)
{
    // The generation is read now, not when the work runs, so a clear in between makes the batch
    // outdated. Model and generation are held weakly, so waiting work keeps neither alive. The
    // set's views point into the captured `paths`, which must stay unchanged while rows are made.
    rows.addOperation([paths = std::move(paths), model = model, forGeneration = *generation,
                       current = std::weak_ptr(generation)] {
        // A path reported again would be merged into its row anyway: it is made once.
        std::unordered_set<std::string_view> made;
        std::vector<UINode::Ptr> nodes;
        for (const auto& path : paths)
            if (made.insert(path).second)
                nodes.push_back(std::make_shared<UINode>(path, nullptr, nullptr, EnvironmentWindow{}, false,
                                                         std::vector<std::string>{}));
        MainQueue::post([nodes = std::move(nodes), model, forGeneration, current]() mutable {
            const auto now = current.lock();
            const auto rowsModel = model.lock();
            if (!now || *now != forGeneration || !rowsModel)
                return;
            rowsModel->addMoreNodes(std::move(nodes));
            // Trimmed after the merge, because a path already listed adds no row and only the
            // merged count tells how many are too many.
            rowsModel->removeOldestItemsOver(maxItems);
        });
    });
}

} // namespace tarnivo
