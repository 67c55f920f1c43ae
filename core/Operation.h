#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>

namespace tarnivo {

// One unit of work for an OperationQueue or the main queue. Cancelling before it starts means its
// block never runs; a started block runs to its end (it may poll isCancelled()).
class Operation {
  public:
    explicit Operation(std::function<void()> block);
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

    void cancel() { cancelled.store(true); }
    bool isCancelled() const { return cancelled.load(); }
    bool isExecuting() const { return phase.load() == Phase::executing; }
    bool isFinished() const { return phase.load() == Phase::finished; }

    std::string name() const;
    void setName(std::string name);

    // Runs the block unless cancelled, then is finished. Called once by whoever runs it.
    void start();

  private:
    enum class Phase { ready, executing, finished };

    std::function<void()> block;
    std::atomic<bool> cancelled{false};
    std::atomic<Phase> phase{Phase::ready};
    mutable std::mutex nameMutex;
    std::string operationName;
};

} // namespace tarnivo
