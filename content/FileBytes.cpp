/*
 * Reads a regular file in 64 KiB pieces up to its end, checking the limit against the reported
 * size first and then against the bytes really read.
 */
#include "content/FileBytes.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnivo {

Result<std::vector<std::uint8_t>> readFileBytes(const std::filesystem::path& file, std::uint64_t limit)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Error::posix(errno, "open " + file.string());
    // Closes on every later return, after the error has taken errno.
    struct Close {
        int fd;
        ~Close() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return Error::posix(errno, "stat " + file.string());
    if (!S_ISREG(st.st_mode))
        return Error::posix(EINVAL, "read " + file.string());
    if (std::uint64_t(st.st_size) > limit)
        return Error::posix(EFBIG, "read " + file.string());
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    std::uint8_t buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A signal came before any data; the read is simply repeated.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Error::posix(errno, "read " + file.string());
        if (n == 0)
            break;
        // The file may have grown since fstat: with limit 100 and 80 bytes reported, reading 130
        // still gives EFBIG.
        if (bytes.size() + std::size_t(n) > limit)
            return Error::posix(EFBIG, "read " + file.string());
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    return bytes;
}

} // namespace tarnivo
