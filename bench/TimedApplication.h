#pragma once

#include "core/MainQueue.h"
#include "core/ui/QtMainQueue.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>

namespace tarnivo::bench {

using Steady = std::chrono::steady_clock;

// The main thread's processor time: on a busy machine a task's wall time includes the time others ran.
inline std::chrono::nanoseconds threadTime()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

inline double milliseconds(Steady::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

// An application that times every event it hands out (events handed out inside one count with it): each
// is one main-thread task.
class TimedApplication final : public QApplication {
  public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        if (depth++ > 0) {
            const bool handled = QApplication::notify(receiver, event);
            --depth;
            return handled;
        }
        const auto start = Steady::now();
        const auto startProcessor = threadTime();
        const bool handled = QApplication::notify(receiver, event);
        longest = std::max(longest, Steady::now() - start);
        longestProcessor = std::max(longestProcessor, threadTime() - startProcessor);
        --depth;
        return handled;
    }
    Steady::duration longest{};
    std::chrono::nanoseconds longestProcessor{};
    int depth = 0;
};

// One benchmark's offscreen timed application, with the main queue bound to it while it lives.
struct TimedRun {
    TimedRun() { MainQueue::bind(std::make_shared<QtMainQueue>()); }
    ~TimedRun() { MainQueue::unbind(); }
    const bool offscreen = setenv("QT_QPA_PLATFORM", "offscreen", 0) == 0;
    int argc = 1;
    char name[6] = "bench";
    char* argv[2] = {name, nullptr};
    TimedApplication app{argc, argv};
};

} // namespace tarnivo::bench
