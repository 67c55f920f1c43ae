/*
 * Moves an item into a trash folder by rename alone, which works only within one file system, so
 * much of the code finds a trash on the item's own device. The home trash is tried first, then one
 * at the top of the item's volume. A name is claimed by creating its info file exclusively; then
 * the item is renamed into files/ under that name, and the info file is removed again if the
 * rename fails. Each folder used is first checked to be a real directory owned by the user.
 */
#include "platform/fs/Trash.h"

#include "core/Clock.h"
#include "platform/fs/MountTable.h"
#include "platform/fs/RenameItem.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnivo::Trash {
namespace fs = std::filesystem;

namespace {

// Owns a descriptor and closes it on every way out of the scope. Copying is deleted because two
// owners would close the same number twice; a negative value marks a failed open and is left
// alone.
struct Fd {
    int fd = -1;
    explicit Fd(int fd) : fd(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

Error failure(int code, const fs::path& item, const std::string& doing)
{
    return Error::posix(code, doing + " “" + item.filename().string() + "”");
}

// A folder of ours to keep trashed items in: made 0700 when missing; a link, another kind of item or
// another owner's folder is refused.
std::optional<Error> ensurePrivateFolder(const fs::path& folder)
{
    // An existing folder is no failure here; the checks below decide whether it can be used.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return Error::posix(errno, "Making the trash folder " + folder.string());
    // lstat looks at the name itself, so a symbolic link to a directory fails the S_ISDIR test.
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0)
        return Error::posix(errno, "Reading the trash folder " + folder.string());
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return Error::posix(EPERM, "Using the trash folder " + folder.string());
    return std::nullopt;
}

std::string deletionDate()
{
    const std::time_t now = std::chrono::system_clock::to_time_t(Clock::shared()->now());
    std::tm local {};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

// The n-th candidate name: "report.txt", "report.2.txt", "report.3.txt", ...
std::string candidateName(const fs::path& name, int n)
{
    if (n == 1)
        return name.string();
    // The number goes before the last extension only: "a.tar.gz" becomes "a.tar.2.gz", and
    // ".profile", which has no extension for std::filesystem, becomes ".profile.2".
    const std::string stem = name.stem().string(), extension = name.extension().string();
    return (stem.empty() ? name.string() : stem) + "." + std::to_string(n) + (stem.empty() ? "" : extension);
}

// The trash of the volume whose top is `top`, for the item's file system `device`.
Result<fs::path> volumeTrash(const fs::path& top, dev_t device)
{
    const std::string uid = std::to_string(::getuid());
    struct stat st {};
    const fs::path shared = top / ".Trash";
    // The shared folder counts only as a real directory with the sticky bit, which stops users
    // from removing each other's entries. When any test here fails, the per-user folder below is
    // tried instead of returning an error.
    if (::lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
        const fs::path own = shared / uid;
        if (!ensurePrivateFolder(own))
            if (::lstat(own.c_str(), &st) == 0 && st.st_dev == device)
                return own;
    }
    const fs::path own = top / (".Trash-" + uid);
    if (auto error = ensurePrivateFolder(own))
        return *error;
    // A folder on another device could not receive the item by rename, so it is reported as EXDEV
    // now, before any info file is written.
    if (::lstat(own.c_str(), &st) != 0 || st.st_dev != device)
        return Error::posix(EXDEV, "Using the trash folder " + own.string());
    return own;
}

} // namespace

std::optional<fs::path> homeTrash()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is treated as unset, since its meaning would change with the
    // working directory.
    if (data && *data && fs::path(data).is_absolute())
        return fs::path(data) / "Trash";
    const char* home = std::getenv("HOME");
    if (home && fs::path(home).is_absolute())
        return fs::path(home) / ".local/share/Trash";
    if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir && fs::path(user->pw_dir).is_absolute())
        return fs::path(user->pw_dir) / ".local/share/Trash";
    return std::nullopt;
}

std::string escapedPath(const std::string& path)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    // The bytes are taken as unsigned so that the shift gives an index from 0 to 15 even above
    // 0x7F: a space (0x20) becomes "%20", and the byte 0xC3 becomes "%C3".
    for (const unsigned char c : path) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '_' || c == '.' || c == '~' || c == '/';
        if (plain) {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

Result<TrashedItem> moveToTrash(const fs::path& given)
{
    std::error_code ec;
    const fs::path absolute = fs::absolute(given, ec).lexically_normal();
    // After normalizing, a path with a trailing slash has an empty file name and is refused, as is
    // the root itself.
    if (ec || absolute.filename().empty() || absolute == absolute.root_path())
        return failure(EINVAL, given, "Moving to the trash");
    // The folder holding the item, through its links; the item itself is trashed as it is.
    const fs::path parent = fs::canonical(absolute.parent_path(), ec);
    if (ec)
        return failure(ec.value(), given, "Moving to the trash");
    // Only the parent was resolved, so a symbolic link given as the item keeps its own name and is
    // moved instead of its target.
    const fs::path item = parent / absolute.filename();
    struct stat st {};
    if (::lstat(item.c_str(), &st) != 0)
        return failure(errno, item, "Moving to the trash");

    // The home trash when it lies on the item's file system, else the volume's own.
    fs::path trash;
    std::string recordedPath = item.string();
    const auto home = homeTrash();
    struct stat homeSt {};
    if (home) {
        // The error code is not tested, because a parent that could not be made shows up when the
        // trash folder itself is made. Failing here only leads on to the volume's trash.
        fs::create_directories(home->parent_path(), ec);
        if (!ensurePrivateFolder(*home) && ::stat(home->c_str(), &homeSt) == 0 && homeSt.st_dev == st.st_dev)
            trash = *home;
    }
    if (trash.empty()) {
        const auto mounts = MountTable::current();
        const MountEntry* mount = mounts ? MountTable::containing(*mounts, item.string()) : nullptr;
        if (!mount)
            return failure(ENOENT, item, "Finding the trash for");
        auto found = volumeTrash(mount->mountPoint, st.st_dev);
        if (!found)
            return found.error();
        trash = *found;
        // In a volume's trash the path is recorded relative to the mount point:
        // "/mnt/disk/a/b.txt" on "/mnt/disk" is stored as "a/b.txt". The home trash keeps the
        // absolute path.
        recordedPath = fs::path(item).lexically_relative(mount->mountPoint).string();
    }
    // Nothing of the trash itself goes into it.
    const auto [end, rest] = std::mismatch(trash.begin(), trash.end(), item.begin(), item.end());
    // Reaching the end of the trash's components means that the item is the trash or lies below
    // it.
    if (end == trash.end())
        return failure(EINVAL, item, "Moving to the trash");
    for (const char* sub : {"files", "info"})
        if (auto error = ensurePrivateFolder(trash / sub))
            return *error;
    const Fd files(::open((trash / "files").c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    const Fd info(::open((trash / "info").c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (files.fd < 0 || info.fd < 0)
        return failure(errno, item, "Opening the trash for");

    const std::string record =
        "[Trash Info]\nPath=" + escapedPath(recordedPath) + "\nDeletionDate=" + deletionDate() + "\n";
    // Tries at most 9999 names; each round either returns or leaves no info file of its own
    // behind.
    for (int n = 1; n < 10000; ++n) {
        const std::string name = candidateName(item.filename(), n);
        const std::string infoName = name + ".trashinfo";
        // The info file claims the name first, so two trashings never take the same one.
        const Fd out(::openat(info.fd, infoName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (out.fd < 0) {
            if (errno == EEXIST)
                continue;
            return failure(errno, item, "Writing the trash information of");
        }
        if (::write(out.fd, record.data(), record.size()) != ssize_t(record.size())) {
            const int code = errno ? errno : EIO;
            ::unlinkat(info.fd, infoName.c_str(), 0);
            return failure(code, item, "Writing the trash information of");
        }
        // files/ may hold a name that has no info file, so the claim alone does not prove the name
        // free. The no-replace flag then yields EEXIST, and the next number is tried.
        if (::renameat2(AT_FDCWD, item.c_str(), files.fd, name.c_str(), RENAME_NOREPLACE) == 0)
            return TrashedItem{trash / "files" / name, trash / "info" / infoName};
        // Saved first because unlinkat may overwrite errno.
        const int code = errno;
        ::unlinkat(info.fd, infoName.c_str(), 0);
        if (code != EEXIST)
            return failure(code, item, "Moving to the trash");
    }
    return failure(EEXIST, item, "Moving to the trash");
}

} // namespace tarnivo::Trash
