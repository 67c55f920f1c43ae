#pragma once

#include <functional>
#include <future>
#include <memory>
#include <type_traits>

#include "core/Clock.h"

namespace tarnivo {

// What the main queue runs on: the Qt event loop in the application (core/ui/QtMainQueue), a
// RunLoop in tests and headless programs.
class MainQueueBackend {
  public:
    virtual ~MainQueueBackend() = default;
    // Runs work on the main thread later, never inside the call; callable from any thread.
    virtual void post(std::function<void()> work) = 0;
    // The same, no earlier than `delay` from now.
    virtual void postAfter(Clock::Duration delay, std::function<void()> work) = 0;
    virtual bool isMainThread() const = 0;
};

// The main thread's queue. Engines report to the UI only through it.
//
// While nothing is bound, post() and postAfter() keep the work in order and hand it to the next
// backend that is bound (a delay then counts from the binding), so work posted during start-up is
// not lost; isMainThread() answers false, and sync() throws std::logic_error instead of waiting
// for ever.
class MainQueue {
  public:
    static void bind(std::shared_ptr<MainQueueBackend> backend);
    // Back to holding work; work the old backend has not run yet goes with it.
    static void unbind();
    static bool isBound();

    static void post(std::function<void()> work);
    static void postAfter(Clock::Duration delay, std::function<void()> work);
    // Seconds as a double; see secondsToDuration() for the accepted range.
    static void postAfter(double seconds, std::function<void()> work);
    static bool isMainThread();

    // Runs fn on the main thread and waits for its result (at once when already there). An
    // exception of fn reaches the caller; work that the backend drops unrun gives
    // std::future_error (broken promise).
    template <typename Fn> static auto sync(Fn&& fn) -> std::invoke_result_t<Fn&>
    {
        using R = std::invoke_result_t<Fn&>;
        if (isMainThread())
            return fn();
        auto task = std::make_shared<std::packaged_task<R()>>(std::forward<Fn>(fn));
        auto result = task->get_future();
        postOrThrow([task] { (*task)(); });
        return result.get();
    }

  private:
    static void postOrThrow(std::function<void()> work);
};

} // namespace tarnivo
