#pragma once

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>

#include "core/Error.h"
#include "core/Result.h"

namespace tarnivo::AtomicFile {

// The whole content of `path`, or absent when it cannot be read.
std::optional<std::string> read(const std::filesystem::path& path);

// What readRegular() found.
enum class ReadOutcome { read, missing, notRegular, tooLarge, unreadable };
struct BoundedRead {
    ReadOutcome outcome = ReadOutcome::unreadable;
    std::string text; // when read
    int error = 0;    // errno when unreadable
};

// The content of `path` when it is (or links to) a regular file of at most `maxSize` bytes. A FIFO, a
// device or a socket is never opened for reading, so nothing waits for a writer or reads without end.
BoundedRead readRegular(const std::filesystem::path& path, std::size_t maxSize);

// The file that `path` names once every symbolic link is followed (the path itself when it is none, or
// when the links go round); the target need not exist. Writes go there, so a link stays a link.
std::filesystem::path linkTarget(const std::filesystem::path& path);

// Makes `folder` and its missing parents, each 0700.
std::optional<Error> makeFolders(const std::filesystem::path& folder);

// What a file is at one moment: which file (device, inode) and which version of it (size, modification
// and change times to the nanosecond). Two looks give equal versions only when nothing replaced or
// wrote the file in between. `exists` is false when there is no file.
struct Version {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modifiedNanos = 0;
    std::int64_t changedNanos = 0;
    bool operator==(const Version&) const = default;
};
// The version of the file `path` names, links followed.
Version versionOf(const std::filesystem::path& path);

// A file written in pieces in a temporary file beside `path`, which takes the name `path` only at
// commit(): until then (and for good when a write fails) `path` keeps what it held, and a writer
// dropped without commit() removes its temporary file. The writer holds its temporary file locked
// (flock) until it has taken its name, so removeAbandonedTemporaries() tells it from one whose writer died.
class Writer {
  public:
    // The temporary file, with `mode`; none means what a new file gets (0666 less the umask). The folder
    // must exist.
    static Result<Writer> create(const std::filesystem::path& path, std::optional<mode_t> mode);
    Writer(Writer&& other) noexcept;
    Writer& operator=(Writer&&) = delete;
    ~Writer();

    // Appends every byte; 0, or the error number of the first failed write (later appends do nothing).
    int append(std::string_view bytes);
    // fsync, close, rename onto `path`, fsync of the folder; absent on success. The first failure of an
    // append or of these steps is the error, and the temporary file is removed.
    std::optional<Error> commit();
    // commit(), unless `path` is no longer `readAs`, the version the new content was made from: looked
    // at just before the rename, and the file the rename displaced looked at after it (the two names
    // exchanged where the file system can), so that another program's save of `path` since then is kept
    // or put back. Then the temporary file is removed and the error's code is `changedMeanwhile`: read
    // again and make the content anew.
    std::optional<Error> commitIfUnchanged(const Version& readAs);
    static constexpr int changedMeanwhile = EAGAIN;

  private:
    std::optional<Error> finish(const Version* readAs);
    Writer(std::filesystem::path path, std::string temporary, int fd)
        : path(std::move(path)), temporary(std::move(temporary)), fd(fd)
    {
    }
    std::filesystem::path path;
    std::string temporary;
    int fd = -1;
    int failure = 0;
};

// Replaces `path` with `bytes` so that readers see either the old or the new content, never a part:
// a Writer. Missing folders are made 0700. Absent on success.
std::optional<Error> write(const std::filesystem::path& path, std::string_view bytes, mode_t mode = 0600);

// Whether the names writers used before theirs carried a marker (".<name>.XXXXXX") are swept too: only
// beside files that are ours alone, never in a folder the user chose, where such a name may be theirs.
enum class EarlierNames { leave, remove };

// Removes the temporary files that a Writer of `path` left behind when its process died before the
// rename: regular files of this user under the Writer's names (".<name>.tarnivo-XXXXXX") that no one
// holds locked. A live writer's, in this process or another, holds its lock, and stays.
void removeAbandonedTemporaries(const std::filesystem::path& path, EarlierNames earlier = EarlierNames::leave);

} // namespace tarnivo::AtomicFile
