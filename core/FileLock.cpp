#include "core/FileLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tarnivo {

FileLock::FileLock(const std::filesystem::path& lockFile)
{
    fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    int rc;
    while ((rc = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    locked = rc == 0;
}

FileLock::~FileLock()
{
    if (fd >= 0)
        ::close(fd); // releases the lock
}

} // namespace tarnivo
