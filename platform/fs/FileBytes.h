#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <vector>

#include "core/Result.h"

namespace tarnivo {

// A regular file open for reading; the descriptor closes with the object. Devices, FIFOs, sockets
// and folders are refused before anything opens them, so no driver sees an open and no FIFO blocks:
// the path is opened O_PATH, checked with fstat, and that same inode is then opened for reading.
class RegularFile {
  public:
    // A "POSIX" error when the file can't be opened, EINVAL when it is not a regular file.
    static Result<RegularFile> open(const std::filesystem::path& file);
    RegularFile(RegularFile&& other) noexcept;
    RegularFile& operator=(RegularFile&& other) noexcept;
    ~RegularFile();

    int descriptor() const { return fd; }
    // As fstat found it when the file was opened.
    const struct stat& status() const { return st; }
    // The descriptor, no longer closed by this object.
    int release();

  private:
    RegularFile(int fd, const struct stat& st) : fd(fd), st(st) {}
    int fd = -1;
    struct stat st {};
};

// The whole of a regular file, read (never mapped, so a file truncated meanwhile can't fault the reader)
// without keeping in the page cache what was not there before. A "POSIX" error when it can't be opened
// or read, EINVAL when it is not a regular file, EFBIG when it holds more than `limit`.
Result<std::vector<std::uint8_t>> readFileBytes(const std::filesystem::path& file,
                                                       std::uint64_t limit = UINT64_MAX);

} // namespace tarnivo
