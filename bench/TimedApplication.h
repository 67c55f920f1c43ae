#pragma once

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <ctime>

namespace tarnivo::bench {

using Steady = std::chrono::steady_clock;

// The main thread's processor time: on a busy machine a task's wall time includes the time others ran.
inline std::chrono::nanoseconds threadTime()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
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

} // namespace tarnivo::bench
