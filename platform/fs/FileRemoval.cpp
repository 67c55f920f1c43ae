/*
 * Deletes an item and, for a folder, everything below it, depth first, so that each folder is
 * empty by the time it is unlinked. removeItem checks and opens the top folder, then
 * removeContents walks down by directory descriptors. Children are named relative to their
 * parent's descriptor, so a folder renamed above them does not redirect the walk; inside it the
 * full paths only label errors.
 */
#include "platform/fs/FileRemoval.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/fs/OwnChanges.h"
#include "platform/fs/PathText.h"

namespace tarnivo {

namespace {

// Empties the folder open at `folderFd` (which this takes) and everything below it on `device`.
std::optional<Error> removeContents(int folderFd, dev_t device, const std::string& path)
{
    // On success the stream owns the descriptor and closedir closes it; on failure it must be
    // closed here, with errno saved first.
    DIR* dir = fdopendir(folderFd);
    if (!dir) {
        const int error = errno;
        close(folderFd);
        return Error::posix(error, path);
    }
    // Names are collected before anything is unlinked, because readdir makes no promise about
    // entries that change during a scan.
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    std::optional<Error> failure;
    for (const auto& name : names) {
        const std::string childPath = appendingPathComponent(path, name);
        struct stat status {};
        if (fstatat(dirfd(dir), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            // Already gone, which is the result wanted.
            if (errno == ENOENT)
                continue;
            failure = Error::posix(errno, childPath);
            break;
        }
        // A folder on another device is not entered, so the unlinkat below meets a mount point and
        // its error ends the removal.
        if (S_ISDIR(status.st_mode) && status.st_dev == device) {
            const int childFd = openat(dirfd(dir), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (childFd < 0) {
                failure = Error::posix(errno, childPath);
                break;
            }
            if ((failure = removeContents(childFd, device, childPath)))
                break;
        }
        if (unlinkat(dirfd(dir), name.c_str(), S_ISDIR(status.st_mode) ? AT_REMOVEDIR : 0) != 0 && errno != ENOENT) {
            failure = Error::posix(errno, childPath);
            break;
        }
    }
    closedir(dir);
    return failure;
}

} // namespace

std::optional<Error> removeItem(const std::string& path)
{
    // Noted before the first change, so that a watcher woken by it already finds the note.
    OwnChanges::note(path);
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0)
        return Error::posix(errno, path);
    if (!S_ISDIR(status.st_mode)) {
        if (unlink(path.c_str()) != 0)
            return Error::posix(errno, path);
        return std::nullopt;
    }
    const int folderFd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folderFd < 0)
        return Error::posix(errno, path);
    // The folder opened must be the one looked at: a link put in its place meanwhile is not followed.
    struct stat opened {};
    if (fstat(folderFd, &opened) != 0 || opened.st_ino != status.st_ino || opened.st_dev != status.st_dev) {
        close(folderFd);
        return Error::posix(ENOENT, path);
    }
    if (auto failure = removeContents(folderFd, status.st_dev, path))
        return failure;
    if (rmdir(path.c_str()) != 0)
        return Error::posix(errno, path);
    return std::nullopt;
}

} // namespace tarnivo
