#include "platform/fs/DarwinCopyFile.h"
#include "platform/fs/OwnChanges.h"

#include "core/Uuid.h"
#include "core/WriteAll.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace tarnivo {

namespace {

[[noreturn]] void fail(int code, const std::string& what)
{
    throw std::system_error(code, std::generic_category(), what);
}

struct Descriptor {
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

void copyUserAttributes(int from, int to)
{
    const auto listed = ::flistxattr(from, nullptr, 0);
    if (listed <= 0)
        return;
    std::vector<char> names(static_cast<std::size_t>(listed));
    const auto got = ::flistxattr(from, names.data(), names.size());
    if (got < 0)
        return;
    for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
        const std::string name(names.data() + at);
        at += name.size() + 1;
        if (!name.starts_with("user."))
            continue;
        const auto size = ::fgetxattr(from, name.c_str(), nullptr, 0);
        if (size < 0)
            continue;
        std::vector<char> value(static_cast<std::size_t>(size));
        const auto read = ::fgetxattr(from, name.c_str(), value.data(), value.size());
        if (read >= 0 && ::fsetxattr(to, name.c_str(), value.data(), static_cast<std::size_t>(read), 0) != 0)
            fail(errno, "setting " + name);
    }
}

// Copies the bytes, by copy_file_range where the file systems allow it, else by read and write.
void copyData(int from, int to, const DarwinCopyFile::Progress& progress)
{
    std::int64_t copied = 0;
    bool ranged = true;
    std::vector<char> buffer;
    for (;;) {
        ssize_t moved;
        if (ranged) {
            moved = ::copy_file_range(from, nullptr, to, nullptr, DarwinCopyFile::chunkSize, 0);
            if (moved < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP) &&
                copied == 0) {
                ranged = false;
                continue;
            }
        } else {
            buffer.resize(DarwinCopyFile::chunkSize);
            moved = ::read(from, buffer.data(), buffer.size());
            if (moved > 0)
                if (int error = writeAll(to, {buffer.data(), static_cast<std::size_t>(moved)}))
                    fail(error, "writing the copy");
        }
        if (moved < 0) {
            if (errno == EINTR)
                continue;
            fail(errno, "copying");
        }
        if (moved == 0)
            return;
        copied += moved;
        if (progress && !progress(copied))
            fail(ECANCELED, "copy stopped");
    }
}

bool sameVersion(const struct stat& a, const struct stat& b)
{
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ctim.tv_sec == b.st_ctim.tv_sec &&
           a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// Whether `path` still names the file open as `fd`.
bool namesFile(const std::filesystem::path& path, int fd)
{
    struct stat named {};
    struct stat opened {};
    return ::lstat(path.c_str(), &named) == 0 && ::fstat(fd, &opened) == 0 && named.st_dev == opened.st_dev &&
           named.st_ino == opened.st_ino;
}

std::string partialPrefix(const std::filesystem::path& to)
{
    return "." + to.filename().string() + ".copying-";
}

std::filesystem::path partialName(const std::filesystem::path& to)
{
    auto path = to.parent_path() / (partialPrefix(to) + Uuid::random().toString());
    OwnChanges::note(path.string());
    return path;
}

// A copy in progress: the hidden file beside the destination, which a regular file's copy holds
// locked until it has taken the destination's name.
struct PartialCopy {
    std::filesystem::path path;
    Descriptor file;
};

void createPartialCopy(const std::filesystem::path& to, PartialCopy& partial)
{
    for (;;) {
        const auto path = partialName(to);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST)
            continue; // a process forked from ours draws the same names
        if (fd < 0)
            fail(errno, path.string());
        while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
        // Another copy's sweep may have found it before the lock, taken it for abandoned and removed it.
        if (namesFile(path, fd)) {
            partial.path = path;
            partial.file.fd = fd;
            return;
        }
        ::close(fd);
    }
}

// Removes the partial copies to `to` that a copier left when it died: a running copy holds its file
// locked, and only regular files of this user under our own name pattern are candidates.
void removeAbandonedCopies(const std::filesystem::path& to)
{
    const std::string prefix = partialPrefix(to);
    const auto folder = to.parent_path().empty() ? std::filesystem::path(".") : to.parent_path();
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const auto& path = it->path();
        const std::string name = path.filename().string();
        if (!name.starts_with(prefix))
            continue;
        // Only the names partialName() makes: the identifier in lower case.
        const std::string_view unique = std::string_view(name).substr(prefix.size());
        const auto id = Uuid::fromString(unique);
        if (!id || id->toString() != unique)
            continue;
        const Descriptor partial{::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
        struct stat info {};
        if (partial.fd < 0 || ::fstat(partial.fd, &info) != 0 || !S_ISREG(info.st_mode) ||
            info.st_uid != ::geteuid() || ::flock(partial.fd, LOCK_EX | LOCK_NB) != 0 ||
            !namesFile(path, partial.fd))
            continue;
        OwnChanges::note(path.string());
        ::unlink(path.c_str());
    }
}

// Copies a regular file into the partial copy with its user attributes, mode and times. A source
// that changes meanwhile (its size or times move) would give a mix of two versions: the copy starts
// over, and fails with EAGAIN when the source is still changing after a few attempts.
void copyFileTo(int from, const std::filesystem::path& at, const PartialCopy& partial,
                const DarwinCopyFile::Progress& progress)
{
    for (int attempt = 1;; ++attempt) {
        struct stat before {};
        struct stat after {};
        if (::fstat(from, &before) != 0)
            fail(errno, at.string());
        copyData(from, partial.file.fd, progress);
        copyUserAttributes(from, partial.file.fd);
        if (::fstat(from, &after) != 0)
            fail(errno, at.string());
        if (sameVersion(before, after)) {
            const timespec times[2] = {before.st_atim, before.st_mtim};
            if (::fchmod(partial.file.fd, before.st_mode & 07777) != 0 ||
                ::futimens(partial.file.fd, times) != 0)
                fail(errno, partial.path.string());
            return;
        }
        if (attempt == DarwinCopyFile::attemptsWhileChanging)
            fail(EAGAIN, at.string() + " changed while it was copied");
        if (::lseek(from, 0, SEEK_SET) < 0 || ::lseek(partial.file.fd, 0, SEEK_SET) < 0 ||
            ::ftruncate(partial.file.fd, 0) != 0)
            fail(errno, partial.path.string());
    }
}

} // namespace

void DarwinCopyFile::copyItem(const std::filesystem::path& at, const std::filesystem::path& to, Progress progress)
{
    progressCallback = std::move(progress);
    OwnChanges::note(to.string());
    removeAbandonedCopies(to);
    PartialCopy partial;
    try {
        struct stat info {};
        if (::lstat(at.c_str(), &info) != 0)
            fail(errno, at.string());
        if (S_ISLNK(info.st_mode)) {
            std::error_code error;
            const auto target = std::filesystem::read_symlink(at, error);
            if (error)
                fail(error.value(), at.string());
            const auto path = partialName(to);
            if (::symlink(target.c_str(), path.c_str()) != 0)
                fail(errno, at.string());
            partial.path = path;
        } else {
            const Descriptor from{::open(at.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)};
            if (from.fd < 0)
                fail(errno, at.string());
            createPartialCopy(to, partial);
            copyFileTo(from.fd, at, partial, progressCallback);
        }
        // rename() replaces an existing destination in one step, keeping only the new copy's metadata.
        if (::rename(partial.path.c_str(), to.c_str()) != 0)
            fail(errno, to.string());
    } catch (...) {
        if (!partial.path.empty())
            ::unlink(partial.path.c_str());
        progressCallback = nullptr;
        throw;
    }
    progressCallback = nullptr;
}

} // namespace tarnivo
