#include "core/AtomicFile.h"

#include "core/WriteAll.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnivo::AtomicFile {

std::optional<Error> makeFolders(const std::filesystem::path& folder)
{
    if (folder.empty())
        return std::nullopt;
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode) ? std::nullopt : std::optional(Error::posix(ENOTDIR, folder.string()));
    if (auto error = makeFolders(folder.parent_path()))
        return error;
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return Error::posix(errno, "mkdir " + folder.string());
    return std::nullopt;
}

namespace {

// The temporary files of `path`: its name with a dot before and after, then mkostemp's six characters.
// The marker keeps a user's own ".notes.txt.backup" beside an export from ever looking like ours.
std::string temporaryPrefix(const std::filesystem::path& path)
{
    return "." + path.filename().string() + ".tarnivo-";
}
// What writers named their temporaries before the marker.
std::string earlierTemporaryPrefix(const std::filesystem::path& path)
{
    return "." + path.filename().string() + ".";
}
constexpr std::size_t temporarySuffixLength = 6;

} // namespace

std::optional<std::string> read(const std::filesystem::path& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string text;
    char buffer[16384];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        text.append(buffer, std::size_t(n));
    }
    ::close(fd);
    return text;
}

BoundedRead readRegular(const std::filesystem::path& path, std::size_t maxSize)
{
    // Not blocking: opening a FIFO for reading would wait for a writer. It has no effect on a regular file.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return {errno == ENOENT ? ReadOutcome::missing : ReadOutcome::unreadable, {}, errno};
    auto done = [&](BoundedRead result) {
        ::close(fd);
        return result;
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return done({ReadOutcome::unreadable, {}, errno});
    if (!S_ISREG(st.st_mode))
        return done({ReadOutcome::notRegular, {}, 0});
    if (static_cast<std::uintmax_t>(st.st_size) > maxSize)
        return done({ReadOutcome::tooLarge, {}, 0});
    std::string text;
    text.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[16384];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return done({ReadOutcome::unreadable, {}, errno});
        if (n == 0)
            break;
        text.append(buffer, std::size_t(n));
        if (text.size() > maxSize) // grew while read
            return done({ReadOutcome::tooLarge, {}, 0});
    }
    return done({ReadOutcome::read, std::move(text), 0});
}

std::filesystem::path linkTarget(const std::filesystem::path& path)
{
    std::filesystem::path current = path;
    for (int hops = 0; hops < 40; ++hops) { // the system's own limit on links in a row
        std::error_code ec;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(current, ec)))
            return current;
        const auto target = std::filesystem::read_symlink(current, ec);
        if (ec)
            return path;
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    return path;
}

namespace {

// The permission bits a file made with 0666 gets; read, not set, so no other thread sees a changed mask.
mode_t newFileMode()
{
    mode_t mask = 022;
    if (const auto status = read("/proc/self/status")) {
        const auto at = status->find("\nUmask:");
        if (at != std::string::npos)
            mask = static_cast<mode_t>(std::strtoul(status->c_str() + at + 7, nullptr, 8));
    }
    return 0666 & ~mask;
}

std::int64_t nanos(const struct timespec& t)
{
    return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// Whether `path` still names the file open as `fd`.
bool namesFile(const std::string& path, int fd)
{
    struct stat named {};
    struct stat opened {};
    return ::lstat(path.c_str(), &named) == 0 && ::fstat(fd, &opened) == 0 && named.st_dev == opened.st_dev &&
           named.st_ino == opened.st_ino;
}

} // namespace

Version versionOf(const std::filesystem::path& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return {};
    return {true, st.st_dev, st.st_ino, st.st_size, nanos(st.st_mtim), nanos(st.st_ctim)};
}

Result<Writer> Writer::create(const std::filesystem::path& path, std::optional<mode_t> mode)
{
    const auto folder = path.parent_path();
    const std::string pattern = (folder / (temporaryPrefix(path) + std::string(temporarySuffixLength, 'X'))).string();
    // Another writer's sweep may take a file just made for abandoned before it is locked, and remove it:
    // then another name. Only a sweep holds a new file's lock, and only for a moment.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string temp = pattern;
        const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
        if (fd < 0)
            return Error::posix(errno, "create " + path.string());
        // Held by a sweep, which removes it, or removed already. Where the file system has no locks
        // (ENOLCK), no sweep can take it either.
        if ((::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) || !namesFile(temp, fd)) {
            ::close(fd);
            continue;
        }
        Writer writer(path, std::move(temp), fd);
        if (::fchmod(fd, mode.value_or(newFileMode())) != 0)
            return Error::posix(errno, "chmod " + path.string());
        return writer;
    }
    return Error::posix(EAGAIN, "create " + path.string());
}

Writer::Writer(Writer&& other) noexcept
    : path(std::move(other.path)), temporary(std::move(other.temporary)), fd(other.fd), failure(other.failure)
{
    other.fd = -1;
}

Writer::~Writer()
{
    if (fd >= 0) {
        ::unlink(temporary.c_str()); // before the lock goes with the descriptor
        ::close(fd);
    }
}

int Writer::append(std::string_view bytes)
{
    if (!failure && fd >= 0)
        failure = writeAll(fd, bytes);
    return failure;
}

std::optional<Error> Writer::commit() { return finish(nullptr); }

std::optional<Error> Writer::commitIfUnchanged(const Version& readAs) { return finish(&readAs); }

std::optional<Error> Writer::finish(const Version* readAs)
{
    if (fd < 0)
        return Error::posix(EBADF, "write " + path.string());
    // Keeps the temporary file locked from the close of `fd`, which reports a late write error, to the rename.
    int held = -1;
    // `code` is an errno value taken right after the failed call.
    auto fail = [&](int code, std::string_view step, const std::string& name) {
        ::unlink(temporary.c_str());
        if (fd >= 0)
            ::close(fd);
        if (held >= 0)
            ::close(held);
        fd = -1;
        return Error::posix(code, std::string(step) + " " + name);
    };
    if (failure)
        return fail(failure, "write", path.string());
    if (::fsync(fd) != 0)
        return fail(errno, "fsync", path.string());
    held = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (held < 0)
        return fail(errno, "dup", path.string());
    const int closed = ::close(fd) == 0 ? 0 : errno;
    fd = -1;
    if (closed)
        return fail(closed, "close", path.string());
    auto changed = [&] {
        Error error = fail(changedMeanwhile, "write", path.string());
        error.message = path.string() + " changed while it was written";
        return error;
    };
    bool placed = false;
    if (readAs) {
        if (versionOf(path) != *readAs)
            return changed();
        // Exchanged rather than renamed, so the file displaced is seen: a save another program made since
        // the look above is put back, and only one landing between the two exchanges can still be lost.
        const unsigned how = readAs->exists ? RENAME_EXCHANGE : RENAME_NOREPLACE;
        if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), how) == 0) {
            if (readAs->exists) {
                const Version displaced = versionOf(temporary); // its change time moved with the exchange
                if (displaced.device != readAs->device || displaced.inode != readAs->inode ||
                    displaced.size != readAs->size || displaced.modifiedNanos != readAs->modifiedNanos) {
                    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) != 0)
                        ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE);
                    return changed(); // ours, back under the temporary name, goes
                }
                ::unlink(temporary.c_str()); // the version read
            }
            placed = true;
        } else if (errno == EEXIST || errno == ENOENT) {
            return changed(); // made or removed meanwhile
        } else if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
            return fail(errno, "rename", path.string());
        } // else a file system without these renames: the plain one
    }
    if (!placed && ::rename(temporary.c_str(), path.c_str()) != 0)
        return fail(errno, "rename", path.string());
    ::close(held);
    // Make the rename itself durable.
    const auto folder = path.parent_path();
    int dirFd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return std::nullopt;
}

std::optional<Error> write(const std::filesystem::path& path, std::string_view bytes, mode_t mode)
{
    if (auto error = makeFolders(path.parent_path()))
        return error;
    auto writer = Writer::create(path, mode);
    if (!writer)
        return writer.error();
    Writer file = std::move(writer).value();
    file.append(bytes);
    return file.commit();
}

void removeAbandonedTemporaries(const std::filesystem::path& path, EarlierNames earlier)
{
    const auto named = [](const std::string& name, const std::string& prefix) {
        return name.size() == prefix.size() + temporarySuffixLength && name.compare(0, prefix.size(), prefix) == 0 &&
               std::all_of(name.begin() + prefix.size(), name.end(), [](char c) { return std::isalnum(c & 0xff); });
    };
    const std::string prefix = temporaryPrefix(path), earlierPrefix = earlierTemporaryPrefix(path);
    const std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        const bool isTemporary =
            named(name, prefix) || (earlier == EarlierNames::remove && named(name, earlierPrefix));
        if (!isTemporary)
            continue;
        const std::string temporary = entry.path().string();
        const int fd = ::open(temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        // Locked only while no writer holds it; still under its name once locked (not renamed meanwhile).
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && namesFile(temporary, fd))
            ::unlink(temporary.c_str());
        ::close(fd);
    }
}

} // namespace tarnivo::AtomicFile
