#pragma once

#include <condition_variable>
#include <mutex>

namespace tarnivo {

// A one-shot gate: closed when made, opened once by unblock() from any thread, then open for good.
// wait() returns when the gate is open (at once when it already is).
class Blocker {
  public:
    void wait();
    void unblock();

  private:
    std::mutex mutex;
    std::condition_variable opened;
    bool isOpen = false;
};

} // namespace tarnivo
