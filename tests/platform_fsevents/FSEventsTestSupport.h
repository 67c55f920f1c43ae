#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/core/SafetyLimit.h"

namespace tarnivo::test {

// Waits for what a watcher's thread does; a safety net, never a timer.
template <typename Pred> bool eventually(Pred done)
{
    const auto limit = std::chrono::steady_clock::now() + safetyLimit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// One create, one write and one close: three events of the watched kinds.
inline void writeFile(const std::filesystem::path& path)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(write(fd, "x", 1), 1);
    close(fd);
}

// The threads of this process that bear the name.
inline int threadsNamed(const std::string& name)
{
    int count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string comm;
        std::getline(std::ifstream(task.path() / "comm"), comm);
        count += comm == name;
    }
    return count;
}

} // namespace tarnivo::test
