#include "platform/fs/DarwinCopyFile.h"
#include "platform/fs/OwnChanges.h"

#include "core/Uuid.h"
#include "core/WriteAll.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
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

void copyTo(const std::filesystem::path& at, const std::filesystem::path& temporary,
            const DarwinCopyFile::Progress& progress)
{
    struct stat info {};
    if (::lstat(at.c_str(), &info) != 0)
        fail(errno, at.string());
    if (S_ISLNK(info.st_mode)) {
        std::error_code error;
        auto target = std::filesystem::read_symlink(at, error);
        if (error || ::symlink(target.c_str(), temporary.c_str()) != 0)
            fail(error ? error.value() : errno, at.string());
        return;
    }
    Descriptor from{::open(at.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)};
    if (from.fd < 0)
        fail(errno, at.string());
    Descriptor to{::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)};
    if (to.fd < 0)
        fail(errno, temporary.string());
    copyData(from.fd, to.fd, progress);
    copyUserAttributes(from.fd, to.fd);
    const timespec times[2] = {info.st_atim, info.st_mtim};
    if (::fchmod(to.fd, info.st_mode & 07777) != 0 || ::futimens(to.fd, times) != 0)
        fail(errno, temporary.string());
}

} // namespace

void DarwinCopyFile::copyItem(const std::filesystem::path& at, const std::filesystem::path& to, Progress progress)
{
    progressCallback = std::move(progress);
    const auto temporary = to.parent_path() / ("." + to.filename().string() + ".copying-" + Uuid::random().toString());
    OwnChanges::note(temporary.string());
    OwnChanges::note(to.string());
    try {
        copyTo(at, temporary, progressCallback);
        // rename() replaces an existing destination in one step, keeping only the new copy's metadata.
        if (::rename(temporary.c_str(), to.c_str()) != 0)
            fail(errno, to.string());
    } catch (...) {
        ::unlink(temporary.c_str());
        progressCallback = nullptr;
        throw;
    }
    progressCallback = nullptr;
}

} // namespace tarnivo
