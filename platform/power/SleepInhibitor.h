#pragma once

#include <memory>
#include <string>

namespace tarnivo {

// Keeps the machine from idle sleep while it lives: a logind "idle:sleep" inhibitor in block mode,
// released when its descriptor closes (also when the program ends).
class SleepInhibitor {
  public:
    static constexpr int callTimeoutMilliseconds = 2000;

    // Absent, after one log line, when logind cannot be reached or refuses: the work goes on without
    // it. `busAddress` empty: the system bus.
    static std::unique_ptr<SleepInhibitor> begin(const std::string& why, const std::string& busAddress = {});
    ~SleepInhibitor();
    SleepInhibitor(const SleepInhibitor&) = delete;
    SleepInhibitor& operator=(const SleepInhibitor&) = delete;

  private:
    explicit SleepInhibitor(int fd) : fd(fd) {}
    int fd;
};

// Lowers the calling thread to background priority (nice 10) for the rest of its life.
void setBackgroundPriorityOfThisThread();

} // namespace tarnivo
