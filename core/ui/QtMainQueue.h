#pragma once

#include "core/MainQueue.h"

namespace tarnivo {

// The main queue on the Qt event loop of the running QCoreApplication (or QApplication). Make it,
// and bind it with MainQueue::bind(), on the application's thread once the application object
// exists. Work still queued when the application object goes away, or posted after that, is dropped.
class QtMainQueue final : public MainQueueBackend {
  public:
    QtMainQueue();

    void post(std::function<void()> work) override;
    void postAfter(Clock::Duration delay, std::function<void()> work) override;
    bool isMainThread() const override;
};

} // namespace tarnivo
