/*
 * Reads a whole file through one descriptor, so the type check, the size check and the read all
 * concern the same opened object even if the path is replaced meanwhile. The size from fstat gives
 * the first buffer, and the read loop grows it when the file proves longer. Each failure after the
 * open returns through Descriptor, which closes the file.
 */
#include "core/RegularFileText.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnivo {

namespace {

struct Descriptor {
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

Error tooLarge(const std::filesystem::path& file, std::size_t limit)
{
    return Error{"POSIX", EFBIG, file.string() + ": larger than " + std::to_string(limit) + " bytes"};
}

} // namespace

Result<std::string> readRegularFileText(const std::filesystem::path& file, std::size_t limit)
{
    // Half the largest size keeps both limit + 1 and the doubling of the buffer from overflowing.
    limit = std::min(limit, std::numeric_limits<std::size_t>::max() / 2);
    const Descriptor opened{::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    if (opened.fd < 0)
        return Error::posix(errno, file.string());
    struct stat status {};
    if (::fstat(opened.fd, &status) != 0)
        return Error::posix(errno, file.string());
    if (!S_ISREG(status.st_mode))
        return Error{"POSIX", EINVAL, file.string() + ": not a regular file"};
    if (static_cast<std::uintmax_t>(status.st_size) > limit)
        return tooLarge(file, limit);
    // The file may grow while it is read: one byte past the limit is enough to tell.
    std::string text(static_cast<std::size_t>(status.st_size) + 1, '\0');
    std::size_t filled = 0;
    for (;;) {
        // A full buffer does not prove the end of the file, so it grows and reads again. With a
        // limit of 10 and a reported size of 3 it holds 4, 8, then 11 bytes; filling all 11 means
        // too large.
        if (filled == text.size()) {
            if (text.size() > limit)
                return tooLarge(file, limit);
            text.resize(std::min(text.size() * 2, limit + 1));
        }
        const ssize_t got = ::read(opened.fd, text.data() + filled, text.size() - filled);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return Error::posix(errno, file.string());
        if (got == 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    if (filled > limit)
        return tooLarge(file, limit);
    text.resize(filled);
    return text;
}

} // namespace tarnivo
