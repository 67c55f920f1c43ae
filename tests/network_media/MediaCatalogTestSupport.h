/*
 * Helpers that lay out media files on disk, give them a chosen modification time and wait until a
 * manager's catalogue builds are done.
 */
#pragma once

#include <chrono>
#include <fstream>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>

#include "network/media/MediaSourcesManager.h"
#include "tests/core/SafetyLimit.h"
#include "tests/core/TempFolder.h"

namespace tarnivo::test {

inline std::filesystem::path touch(const std::filesystem::path& path, std::size_t size = 0)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << std::string(size, 'x');
    return path;
}

inline void setModified(const std::filesystem::path& path, Clock::Date date)
{
    // Whole seconds only: a fraction in the date is dropped, and the access time gets the same
    // value.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(date.time_since_epoch()).count();
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// Waits, up to the safety limit, until the manager has finished `builds` catalogue builds in all.
inline bool waitForBuilds(const MediaSourcesManager& manager, std::uint64_t builds)
{
    const auto giveUp = std::chrono::steady_clock::now() + safetyLimit;
    while (std::chrono::steady_clock::now() < giveUp) {
        const auto progress = manager.buildProgress();
        // Reaching the count is not enough: a further build may still be running, and its result
        // would replace what the test is about to check.
        if (!progress.running && progress.buildsFinished >= builds)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

} // namespace tarnivo::test
