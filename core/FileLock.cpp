#include "core/FileLock.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "core/Logger.h"

namespace tarnivo {

namespace {

// Why the lock could not be taken, or nothing once `fd` holds it.
std::optional<std::string> lockOrWhyNot(int fd, std::chrono::milliseconds patience)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return "not a regular file";
    // Polled, so the wait has an end; the pauses grow to a twentieth of a second.
    const auto deadline = std::chrono::steady_clock::now() + patience;
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return std::nullopt;
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return std::strerror(errno);
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return "another process has held it for " + std::to_string(patience.count()) + " ms";
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
}

} // namespace

FileLock::FileLock(const std::filesystem::path& lockFile, std::chrono::milliseconds patience)
{
    // Not following a link, so a planted one makes nothing where it points; not blocking, so a FIFO
    // opens at once (and is then refused).
    fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    std::optional<std::string> whyNot;
    if (fd < 0)
        whyNot = errno == ELOOP ? "it is a link" : std::strerror(errno);
    else
        whyNot = lockOrWhyNot(fd, patience);
    locked = !whyNot;
    if (locked)
        return;
    if (fd >= 0)
        ::close(fd);
    fd = -1;
    Logger::shared().log("Going on without the lock " + lockFile.string() + ": " + *whyNot);
}

FileLock::~FileLock()
{
    if (fd >= 0)
        ::close(fd); // releases the lock
}

} // namespace tarnivo
