#pragma once

#include <functional>
#include <memory>

namespace tarnivo {

// A repeating timer on the main queue, timed by the main queue's clock. It fires every `interval`
// seconds from its creation until invalidate() (or until the last reference to it goes).
class MainQueueTimer {
  public:
    static std::shared_ptr<MainQueueTimer> scheduled(double interval, std::function<void()> block);
    ~MainQueueTimer();
    void invalidate();

    struct State;

  private:
    explicit MainQueueTimer(std::shared_ptr<State> state) : state(std::move(state)) {}
    std::shared_ptr<State> state;
};

} // namespace tarnivo
