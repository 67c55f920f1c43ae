#pragma once

#include <filesystem>

namespace tarnivo {

// Holds an exclusive advisory lock (flock) on `lockFile`, made 0600 when missing, for the lifetime of the
// object, so that the read-modify-write of one process never interleaves with another's. Waits as long
// as another holder keeps it.
class FileLock {
  public:
    explicit FileLock(const std::filesystem::path& lockFile);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool isLocked() const { return locked; }

  private:
    int fd = -1;
    bool locked = false;
};

} // namespace tarnivo
