#pragma once

// The ways a writer's lock file can stand in its way, for the tests of every writer that takes one:
// held by another process, or replaced by a dangling link, a FIFO or a folder.
#include "tests/core/SafetyLimit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnivo::test {

// A dangling link planted as a lock points here, beside the lock: a writer that followed it would
// make this file.
inline constexpr const char* madeByLock = "made-by-lock";

class PlantedLock {
  public:
    struct Way {
        const char* name;
        void (*plant)(const std::filesystem::path& lockFile, int& holder);
    };

    static const std::vector<Way>& ways()
    {
        static const std::vector<Way> all = {
            {"held by another process",
             [](const std::filesystem::path& lockFile, int& holder) {
                 holder = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
                 ASSERT_EQ(::flock(holder, LOCK_EX), 0);
             }},
            {"a dangling link",
             [](const std::filesystem::path& lockFile, int&) { std::filesystem::create_symlink(madeByLock, lockFile); }},
            {"a FIFO", [](const std::filesystem::path& lockFile, int&) { ASSERT_EQ(::mkfifo(lockFile.c_str(), 0600), 0); }},
            {"a folder",
             [](const std::filesystem::path& lockFile, int&) { std::filesystem::create_directory(lockFile); }},
        };
        return all;
    }

    PlantedLock(const Way& way, std::filesystem::path lockFile) : lockFile(std::move(lockFile))
    {
        way.plant(this->lockFile, holder);
    }
    ~PlantedLock()
    {
        if (holder >= 0)
            ::close(holder);
    }
    PlantedLock(const PlantedLock&) = delete;
    PlantedLock& operator=(const PlantedLock&) = delete;

    // Runs `work` on a thread of its own and tells whether it ended while the lock still stood, waiting
    // up to the safety limit; the lock is let go afterwards, so that a stuck `work` ends too.
    bool endsWhileItStands(const std::function<void()>& work)
    {
        std::atomic<bool> done{false};
        std::thread worker([&] {
            work();
            done = true;
        });
        const auto deadline = std::chrono::steady_clock::now() + safetyLimit;
        while (!done && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const bool ended = done;
        if (holder >= 0)
            ::close(std::exchange(holder, -1));
        worker.join();
        return ended;
    }

    const std::filesystem::path lockFile;

  private:
    int holder = -1; // another process's hold on the lock
};

} // namespace tarnivo::test
