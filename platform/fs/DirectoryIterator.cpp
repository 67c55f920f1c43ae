/*
 * Reads folders in bulk with getdents64 and fills in attributes with statx, relative to the folder
 * that is open. forEachEntry opens a folder, steps through the buffer and hands each entry to a
 * visitor; list is built on it with a visitor that collects items. DirectoryEntry::describe does
 * the statx work for listings and single lookups alike, so both fill the same fields. A
 * process-wide count limits the folders that walks keep open, and a FolderDescriptor gives its
 * place back when it is destroyed. Entries point into the iterator's one buffer, so a visitor must
 * not start another listing on the same iterator.
 */
#include "platform/fs/DirectoryIterator.h"

#include "platform/fs/FSErrors.h"
#include "platform/fs/PathText.h"

#include "core/LogFunc.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnivo {

namespace {

// This is only a request: a file system may leave fields out, so describe checks stx_mask before
// it uses the type, the inode number or the birth time.
constexpr unsigned statxWanted =
    STATX_TYPE | STATX_SIZE | STATX_INO | STATX_ATIME | STATX_MTIME | STATX_BTIME;

bool isDotOrDotDot(const char* name)
{
    // The tests stop at the terminator, so name[2] is read only after two dots. Names such as ".x"
    // and "..a" pass as ordinary entries.
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// Opens a folder by a path of any length: where the path is too long for one call it goes in pieces
// shorter than PATH_MAX, each opened relative to the folder the previous piece reached. -1 and errno
// on failure.
int openFolder(const std::string& folder)
{
    // PATH_MAX counts the terminating null, so one call takes at most 4095 bytes of text on Linux.
    constexpr std::size_t longest = PATH_MAX - 1;
    int base = AT_FDCWD;
    std::size_t at = 0;
    for (;;) {
        std::size_t end = folder.size();
        if (end - at > longest) {
            // The slash may sit exactly at at + longest, because it is not part of the piece: from
            // at = 0, a slash at index 4095 gives bytes 0 to 4094, which just fit.
            end = folder.rfind('/', at + longest);
            // No slash in reach, or only one already passed, means that a single name is longer
            // than a call can take.
            if (end == std::string::npos || end < at) {
                if (base != AT_FDCWD)
                    ::close(base);
                errno = ENAMETOOLONG;
                return -1;
            }
        }
        // The leading "/" of an absolute path is a piece of its own.
        const std::string piece = end == at ? std::string("/") : folder.substr(at, end - at);
        const int next = ::openat(base, piece.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // Saved at once, because closing the previous base can overwrite errno.
        const int openError = errno;
        if (base != AT_FDCWD)
            ::close(base);
        if (next < 0 || end == folder.size()) {
            errno = openError;
            return next;
        }
        base = next;
        // Skips the slash, so the next piece is relative; openat would ignore base for a piece
        // that starts with "/".
        at = end + 1;
    }
}

std::atomic<int> foldersHeldForSubfolders{0};

// The most folders held open for their subfolders at once: a quarter of what the process may open, up
// to a thousand. The kernel's table of descriptors is grown to hold them here, before the program
// starts its threads: growing a table that threads share waits for one of the kernel's grace periods
// (tens of milliseconds) on the thread that opens the descriptor.
const int mostFoldersHeldForSubfolders = [] {
    struct rlimit limit {};
    const rlim_t soft = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_cur : 1024;
    // A soft limit of 1024 gives 256; 65536 would give 16384 and is cut to 1024, as is an
    // unlimited one.
    const int most = int(std::min<rlim_t>(soft / 4, 1024));
    if (const int any = ::open("/", O_PATH | O_CLOEXEC); any >= 0) {
        // F_DUPFD_CLOEXEC picks the lowest free number at or above 2 * most, so for 256 the table
        // must reach at least 512. A failure is harmless: the table then grows later, on demand.
        if (const int highest = ::fcntl(any, F_DUPFD_CLOEXEC, 2 * most); highest >= 0)
            ::close(highest);
        ::close(any);
    }
    return most;
}();

} // namespace

FolderDescriptor::~FolderDescriptor()
{
    ::close(fd_);
    // The count drops only after the close, so it never falls below the number of held folders
    // still open.
    if (heldForSubfolders_)
        --foldersHeldForSubfolders;
}

std::shared_ptr<const FolderDescriptor> FolderDescriptor::holdForSubfolders(int fd)
{
    // Takes a place first and tests afterwards, in one atomic step, so two threads can't both get
    // the last one. With a limit of 256, the caller that sees 257 gives its place back.
    if (++foldersHeldForSubfolders > mostFoldersHeldForSubfolders) {
        --foldersHeldForSubfolders;
        return nullptr;
    }
    auto held = std::make_shared<FolderDescriptor>(fd);
    // Set only once a place is counted, so that the destructor returns exactly the places taken.
    held->heldForSubfolders_ = true;
    return held;
}

// Answers from the listing's type byte alone, without a statx call.
DirectoryEntry::Kind DirectoryEntry::kind() const
{
    switch (type) {
    case DT_UNKNOWN:
        return Kind::unknown;
    case DT_REG:
        return Kind::file;
    case DT_DIR:
        return Kind::directory;
    case DT_LNK:
        return Kind::symbolicLink;
    default:
        return Kind::special;
    }
}

// The bytes start uninitialized; forEachEntry reads only as many as getdents64 reports written.
DirectoryIterator::DirectoryIterator() : attrBuffer(new std::byte[attrBufferSize]) {}

DirectoryListing DirectoryIterator::contentsOfDirectoryAtPath(const std::string& path,
                                                              const std::function<bool()>& hasCanceled)
{
    return contentsOfDirectoryAtPath_galb(path, hasCanceled);
}

DirectoryListing DirectoryIterator::contentsOfDirectoryAtPath_galb(const std::string& path,
                                                                   const std::function<bool()>&)
{
    return list(path, false);
}

DirectoryIterator::FilesAndDirectories
DirectoryIterator::urlContentsOfDirectory(const std::string& folderPath)
{
    FilesAndDirectories result;
    DirectoryIterator iterator;
    // Special files are kept here and land in `files`, since describe marks only DT_DIR as a
    // folder.
    auto listing = iterator.list(folderPath, true);
    for (auto& item : listing.items)
        (item.isDirectory ? result.directories : result.files).push_back(std::move(item.fullPath));
    // After an error partway, the lists hold the paths read before it.
    result.errorNumber = listing.errorNumber;
    return result;
}

DirectoryListing DirectoryIterator::list(const std::string& path, bool keepSpecialFiles)
{
    DirectoryListing result;
    result.items.reserve(128);
    result.errorNumber = forEachEntry(
        path, [&](const DirectoryEntry& entry) {
            FSItemAndAttrs item;
            // Runs before the name and path are set, so no strings are built for entries that are
            // dropped.
            if (!entry.describe(item, keepSpecialFiles))
                return;
            item.name = entry.name();
            item.fullPath = entry.path();
            result.items.push_back(std::move(item));
        });
    return result;
}

int32_t DirectoryIterator::forEachEntry(const std::string& path, const EntryVisitor& visit,
                                        const FolderDescriptor* within,
                                        std::shared_ptr<const FolderDescriptor>* keptOpen)
{
    // "/" stays the root; every other folder loses its trailing slashes so names join with one "/".
    const std::string folder(withoutTrailingSlashes(path));

    // An empty path is refused here because openFolder would take it for "/". With `within`, only
    // the last name of the path is used, so the descriptor must be that of its direct parent.
    int fd = folder.empty() ? -1
             : within       ? ::openat(within->fd(), lastPathComponent(folder).c_str(),
                                       O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                            : openFolder(folder);
    if (fd < 0) {
        // errno means something only if an open was tried, and it is read before the logging below
        // can change it.
        int error = folder.empty() ? ENOENT : errno;
        LogFunc("open error: " + folder + " " + errnoName(error));
        return error;
    }
    // Entries append their name to this: "/" gives "/bin", and "/home" becomes "/home/".
    const std::string prefix = folder == "/" ? folder : folder + "/";
    int32_t error = 0;
    for (;;) {
        ssize_t count = ::getdents64(fd, attrBuffer.get(), attrBufferSize);
        if (count == 0)
            break;
        if (count < 0) {
            // A signal interrupted the read before it delivered anything, so it is simply
            // repeated.
            if (errno == EINTR)
                continue;
            error = errno;
            break;
        }
        for (ssize_t offset = 0; offset < count;) {
            const auto* entry = reinterpret_cast<const struct dirent64*>(attrBuffer.get() + offset);
            // Records vary in length, and d_reclen includes the padding, so it leads to the start
            // of the next one.
            offset += entry->d_reclen;
            if (!isDotOrDotDot(entry->d_name))
                visit(DirectoryEntry(fd, entry->d_name, entry->d_type, prefix));
        }
    }
    // Only a folder read to its end is kept. When no place is free the result is null and the
    // descriptor is still ours to close.
    auto held = keptOpen && error == 0 ? FolderDescriptor::holdForSubfolders(fd) : nullptr;
    if (!held)
        ::close(fd);
    // Null is stored too, which replaces an older folder of the caller's. If the open failed, the
    // early return has left *keptOpen untouched.
    if (keptOpen)
        *keptOpen = std::move(held);
    return error;
}

std::optional<FSItemAndAttrs> DirectoryIterator::attributesOfItem(const std::string& path)
{
    FSItemAndAttrs item;
    if (!describeItem(path, item))
        return std::nullopt;
    item.fullPath = path;
    item.name = lastPathComponent(path);
    return item;
}

bool DirectoryIterator::describeItem(const std::string& path, FSItemAndAttrs& item)
{
    // Short paths, nearly all, need no descriptor of their folder.
    if (path.size() < PATH_MAX)
        return DirectoryEntry(AT_FDCWD, path.c_str(), DT_UNKNOWN, "").describe(item, true);
    const int folderFD = openFolder(deletingLastPathComponent(path));
    if (folderFD < 0)
        return false;
    const std::string name = lastPathComponent(path);
    // The entry only refers to its prefix, here a temporary, so describe has to run within the
    // same expression. DT_UNKNOWN makes it take the kind from statx.
    const bool found = DirectoryEntry(folderFD, name.c_str(), DT_UNKNOWN, "").describe(item, true);
    ::close(folderFD);
    return found;
}

std::shared_ptr<const FolderDescriptor> DirectoryIterator::openForLookups(const std::string& folderPath)
{
    // O_PATH needs no read permission on the folder; the descriptor serves as a base for lookups,
    // not for listing.
    const int fd = folderPath.size() < PATH_MAX ? ::open(folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)
                                                : openFolder(folderPath);
    if (fd < 0)
        return nullptr;
    return std::make_shared<const FolderDescriptor>(fd);
}

bool DirectoryIterator::describeItem(const FolderDescriptor& folder, const std::string& name, FSItemAndAttrs& item)
{
    return DirectoryEntry(folder.fd(), name.c_str(), DT_UNKNOWN, "").describe(item, true);
}

bool DirectoryEntry::describe(FSItemAndAttrs& item, bool keepSpecialFiles) const
{
    const char* name = name_;
    unsigned char type = this->type;
    auto isSpecial = [](unsigned char t) {
        return t == DT_FIFO || t == DT_SOCK || t == DT_CHR || t == DT_BLK;
    };
    // The listing's type is enough to drop these without a statx call.
    if (isSpecial(type) && !keepSpecialFiles)
        return false;
    struct statx sx {};
    // Describes a link rather than its target, and does not trigger an automount just by looking.
    if (::statx(folderFD, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, statxWanted, &sx) == 0) {
        if (type == DT_UNKNOWN && (sx.stx_mask & STATX_TYPE)) {
            // IFTODT moves the mode's type bits down to the DT_ values: S_IFDIR, octal 040000,
            // becomes 4, which is DT_DIR.
            type = IFTODT(sx.stx_mode);
            if (type != DT_REG && type != DT_DIR && type != DT_LNK && !keepSpecialFiles)
                return false;
        }
        item.fileSystem = FSID{{sx.stx_dev_major, sx.stx_dev_minor}};
        if (sx.stx_mask & STATX_INO)
            item.object = sx.stx_ino;
        item.modifyTime = {sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec};
        item.accessTime = {sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec};
        if (sx.stx_mask & STATX_BTIME)
            item.createTime = {sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec};
        // A folder's size is left as the caller passed it, 0 in a fresh item.
        if (type != DT_DIR)
            item.fileSize = sx.stx_size;
    } else if (errno == ENOENT) {
        return false; // removed since the folder was read
    }
    // Other statx failures, such as EACCES, also get here: a listed entry keeps the kind from the
    // listing, while its times, size and ids stay unset.
    item.isDirectory = type == DT_DIR;
    item.isSymbolicLink = type == DT_LNK;
    item.isRegularFile = type == DT_REG;
    return true;
}

} // namespace tarnivo
