#pragma once

#include <chrono>
#include <filesystem>
#include <optional>

namespace tarnivo {

// Holds an exclusive advisory lock (flock) on `lockFile`, made 0600 when missing, for the lifetime of the
// object, so that the read-modify-write of one process never interleaves with another's. A holder that
// keeps the lock longer than `patience` is not waited for, and a lock file that is no plain file of its
// own (a link, dangling or not, a FIFO, a folder) is neither followed nor made: either way the object
// holds no lock, says so in one log line, and the caller goes on without it.
class FileLock {
  public:
    static constexpr std::chrono::milliseconds defaultPatience{2000};

    explicit FileLock(const std::filesystem::path& lockFile,
                      std::chrono::milliseconds patience = defaultPatience);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool isLocked() const { return locked; }

  private:
    int fd = -1;
    bool locked = false;
};

} // namespace tarnivo
