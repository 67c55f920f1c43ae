#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "core/Result.h"

namespace tarnivo {

// A program started with posix_spawn from an argv (never a shell line). The descriptors it is
// given arrive as 3, 4, 5... in the order passed; no other descriptor of ours reaches it.
// Children are started from one thread ("ChildSpawner") that lives as long as the process, so a
// child that asks to die with its parent (PR_SET_PDEATHSIG, which follows the creating thread) dies
// with the process, not with whichever worker thread happened to start it.
class ChildProcess {
  public:
    // `output`, when given, becomes its standard output, and its standard error goes to /dev/null.
    static Result<ChildProcess> spawn(const std::filesystem::path& program, std::vector<std::string> arguments,
                                      const std::vector<int>& inherited, std::optional<int> output = std::nullopt);
    ChildProcess(ChildProcess&& other) noexcept : pid_(other.pid_) { other.pid_ = -1; }
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    // Reaps the child, killing it first if it still runs.
    ~ChildProcess();

    pid_t pid() const { return pid_; }
    // Waits up to `grace` for it to end by itself, then kills it; answers the wait status.
    std::optional<int> finish(std::chrono::milliseconds grace);
    void kill();

  private:
    explicit ChildProcess(pid_t pid) : pid_(pid) {}
    pid_t pid_ = -1;
};

} // namespace tarnivo
