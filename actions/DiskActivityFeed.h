#pragma once

#include "core/SerialQueue.h"
#include "platform/fsevents/FSEventStream.h"
#include "results/UINodeModel.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarnivo {

// The rows of the Disk Activity window: every path its event stream reports becomes a row of the
// window's model, merged by path, and only the newest rows (by creation) stay. Rows are made off the
// main thread; everything else runs on the main thread.
class DiskActivityFeed {
  public:
    static constexpr std::size_t maxItems = 100'000;

    // The whole computer: "/" and the user's volumes when the process may watch file systems, else
    // the trees the user can change, the home folder and the user's volumes.
    static FSEventStream::Sources systemSources(const std::vector<std::string>& userVolumes);

    DiskActivityFeed(std::shared_ptr<UINodeModel> model, FSEventStream::Sources sources);
    ~DiskActivityFeed();
    DiskActivityFeed(const DiskActivityFeed&) = delete;
    DiskActivityFeed& operator=(const DiskActivityFeed&) = delete;

    // Opens the stream; `started` runs on the main queue with the outcome. Once only.
    void start(FSEventStream::Started started);
    // The pause button: stops or starts the stream and answers the button's new title, "Continue"
    // while paused and "Pause" while running; nothing before the stream has started.
    std::optional<std::string> stopStartButton();
    bool isPaused() const { return paused; }
    // Empties the list; the stream goes on.
    void clearButton();
    // The window closes: the stream's thread has ended when it returns.
    void close();

    // Rows for the paths, merged into the model, then the list trimmed to maxItems.
    void addNewItems(std::vector<std::string> paths);

  private:
    const std::weak_ptr<UINodeModel> model;
    const FSEventStream::Sources sources;
    std::shared_ptr<FSEventStream> stream;
    bool streamStarted = false;
    bool paused = false;
    // Rows made for an earlier generation (before a clear or the close) are dropped.
    std::shared_ptr<std::uint64_t> generation = std::make_shared<std::uint64_t>(0);
    SerialQueue rows{"disk activity rows"};
};

} // namespace tarnivo
