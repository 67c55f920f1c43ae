#include "platform/fs/FileFlags.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnivo {

std::optional<bool> isUserImmutable(const std::string& path)
{
    struct stat info {};
    // Only files and folders are opened: opening a device or a pipe could act on it.
    if (::lstat(path.c_str(), &info) != 0 || !(S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)))
        return std::nullopt;
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    int flags = 0; // the kernel reads and writes an int, whatever the request's declared type
    const int status = ::ioctl(fd, FS_IOC_GETFLAGS, &flags);
    ::close(fd);
    if (status != 0)
        return std::nullopt;
    return (flags & FS_IMMUTABLE_FL) != 0;
}

} // namespace tarnivo
