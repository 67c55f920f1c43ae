#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "core/Result.h"

namespace tarnivo {

// What the caller knows of a path: `regular` when a folder listing (or an lstat) just found a regular
// file there.
enum class Listed { unknown, regular };

// A regular file open for reading; the descriptor closes with the object. Devices, FIFOs, sockets
// and folders are refused before anything opens them, so no driver sees an open and no FIFO blocks:
// the path is opened O_PATH, checked with fstat, and that same inode is then opened for reading.
// A path listed as a regular file is opened for reading at once (O_NONBLOCK, so that a FIFO put in
// its place meanwhile can't block) and checked with fstat on that descriptor: one open instead of
// two. Only an item replaced by a device since the listing lets its driver see an open, and is
// refused all the same.
class RegularFile {
  public:
    // A "POSIX" error when the file can't be opened, EINVAL when it is not a regular file.
    static Result<RegularFile> open(const std::filesystem::path& file, Listed listed = Listed::unknown);
    // For writing from its start: the regular file there emptied, or a new one (0666 less the umask).
    // Anything else is refused as open() refuses it, before it is opened, so no FIFO blocks the writer.
    static Result<RegularFile> replace(const std::filesystem::path& file);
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
// or read, EINVAL when it is not a regular file, EFBIG when it holds more than `limit`. `listed` as
// for RegularFile::open.
Result<std::vector<std::uint8_t>> readFileBytes(const std::filesystem::path& file,
                                                std::uint64_t limit = UINT64_MAX, Listed listed = Listed::unknown);
// The same bytes in a string, for a reader that keeps them as its text.
Result<std::string> readFileText(const std::filesystem::path& file, std::uint64_t limit = UINT64_MAX,
                                 Listed listed = Listed::unknown);

} // namespace tarnivo
