#include "platform/fs/FileBytes.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/mman.h>
#include <sys/uio.h>
#include <unistd.h>
#include <utility>

namespace tarnivo {

namespace {

// One read at `offset`; a negative answer leaves the error in errno.
ssize_t readAt(int fd, void* into, std::size_t length, std::uint64_t offset, int flags)
{
    iovec piece{into, length};
    for (;;) {
        const ssize_t n = ::preadv2(fd, &piece, 1, static_cast<off_t>(offset), flags);
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

Error tooLarge(const std::filesystem::path& file, std::uint64_t limit)
{
    return Error{"POSIX", EFBIG, file.string() + ": larger than " + std::to_string(limit) + " bytes"};
}

Error notRegular(const std::filesystem::path& file)
{
    return Error{"POSIX", EINVAL, file.string() + ": not a regular file"};
}

std::size_t pageSize()
{
    static const auto size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

// One byte a page of the file's first `size` bytes, its low bit set where the page is in the cache;
// none when that can't be told (no size, or no mapping). The mapping is never touched, so nothing is
// read in and a file truncated meanwhile can't fault the reader.
std::optional<std::vector<unsigned char>> residentPages(int fd, std::size_t size)
{
    if (size == 0)
        return std::nullopt;
    void* const mapped = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    if (mapped == MAP_FAILED)
        return std::nullopt;
    std::vector<unsigned char> pages((size + pageSize() - 1) / pageSize());
    const bool told = ::mincore(mapped, size, pages.data()) == 0;
    ::munmap(mapped, size);
    if (!told)
        return std::nullopt;
    return pages;
}

// Drops from the cache the pages of the first `size` bytes that `resident` says were not there,
// and every page past what it covers.
void dropPagesNotIn(int fd, const std::vector<unsigned char>& resident, std::size_t size)
{
    const std::size_t page = pageSize();
    const std::size_t pages = (size + page - 1) / page;
    for (std::size_t at = 0; at < pages;) {
        if (at < resident.size() && (resident[at] & 1)) {
            ++at;
            continue;
        }
        std::size_t end = at + 1;
        while (end < pages && !(end < resident.size() && (resident[end] & 1)))
            ++end;
        ::posix_fadvise(fd, static_cast<off_t>(at * page), static_cast<off_t>((end - at) * page),
                        POSIX_FADV_DONTNEED);
        at = end;
    }
}

} // namespace

Result<RegularFile> RegularFile::open(const std::filesystem::path& file, Listed listed)
{
    if (listed == Listed::regular) {
        const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            return Error::posix(errno, file.string());
        struct stat st {};
        const bool statted = ::fstat(fd, &st) == 0;
        const int statError = errno;
        if (statted && S_ISREG(st.st_mode))
            return RegularFile(fd, st);
        ::close(fd);
        return statted ? notRegular(file) : Error::posix(statError, file.string());
    }
    const int path = ::open(file.c_str(), O_PATH | O_CLOEXEC);
    if (path < 0)
        return Error::posix(errno, file.string());
    struct stat st {};
    const bool regular = ::fstat(path, &st) == 0 && S_ISREG(st.st_mode);
    const int statError = errno;
    // The inode just checked, not whatever the path names by now.
    const int fd = regular ? ::open(("/proc/self/fd/" + std::to_string(path)).c_str(), O_RDONLY | O_CLOEXEC) : -1;
    const int openError = errno;
    ::close(path);
    if (!regular && st.st_mode)
        return notRegular(file);
    if (!regular)
        return Error::posix(statError, file.string());
    if (fd < 0)
        return Error::posix(openError, file.string());
    return RegularFile(fd, st);
}

Result<RegularFile> RegularFile::replace(const std::filesystem::path& file)
{
    // Made anew, or else the inode found there checked and opened; twice, for a file made or removed
    // between the two.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int made = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
        if (made >= 0) {
            struct stat st {};
            ::fstat(made, &st);
            return RegularFile(made, st);
        }
        if (errno != EEXIST)
            return Error::posix(errno, file.string());
        const int path = ::open(file.c_str(), O_PATH | O_CLOEXEC);
        if (path < 0) {
            if (errno == ENOENT)
                continue;
            return Error::posix(errno, file.string());
        }
        struct stat st {};
        const bool regular = ::fstat(path, &st) == 0 && S_ISREG(st.st_mode);
        const int fd = regular ? ::open(("/proc/self/fd/" + std::to_string(path)).c_str(),
                                        O_WRONLY | O_TRUNC | O_CLOEXEC)
                               : -1;
        const int openError = errno;
        ::close(path);
        if (!regular)
            return notRegular(file);
        if (fd < 0)
            return Error::posix(openError, file.string());
        ::fstat(fd, &st);
        return RegularFile(fd, st);
    }
    return Error::posix(ENOENT, file.string());
}

RegularFile::RegularFile(RegularFile&& other) noexcept : fd(other.fd), st(other.st)
{
    other.fd = -1;
}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept
{
    if (this != &other) {
        if (fd >= 0)
            ::close(fd);
        fd = std::exchange(other.fd, -1);
        st = other.st;
    }
    return *this;
}

RegularFile::~RegularFile()
{
    if (fd >= 0)
        ::close(fd);
}

int RegularFile::release()
{
    return std::exchange(fd, -1);
}

namespace {

template <typename Buffer> Result<Buffer> readWhole(const std::filesystem::path& file, std::uint64_t limit, Listed listed)
{
    auto opened = RegularFile::open(file, listed);
    if (!opened)
        return opened.error();
    const int fd = opened->descriptor();
    const struct stat& st = opened->status();
    if (std::uint64_t(st.st_size) > limit)
        return tooLarge(file, limit);
    // Read straight into the result, one byte more than the size so that a file grown meanwhile is seen.
    Buffer bytes(static_cast<std::size_t>(st.st_size) + 1, 0);
    std::size_t filled = 0;
    // Like an uncached read: pages the file already had in the cache stay there (another reader, or
    // writes not yet on disk), and only what this read brought in is dropped again.
    const ssize_t cached = readAt(fd, bytes.data(), bytes.size(), 0, RWF_NOWAIT);
    if (cached > 0)
        filled = std::size_t(cached);
    // The size found at the start, all of it from the cache: nothing more to ask for. (Files that
    // claim no size, as in /proc, are read to their end.)
    const bool allCached = cached > 0 && filled == static_cast<std::size_t>(st.st_size);
    // A wait-free read also fails now and then on pages that are in the cache: what the cache holds is
    // asked of it before the rest is read.
    const std::optional<std::vector<unsigned char>> resident =
        allCached ? std::nullopt : residentPages(fd, static_cast<std::size_t>(st.st_size));
    for (bool complete = allCached; !complete;) {
        if (filled == bytes.size()) {
            if (bytes.size() > limit)
                return tooLarge(file, limit);
            const std::uint64_t past = limit == UINT64_MAX ? limit : limit + 1;
            bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(past, bytes.size() * 2)));
        }
        const ssize_t n = readAt(fd, bytes.data() + filled, bytes.size() - filled, filled, 0);
        if (n < 0)
            return Error::posix(errno, file.string());
        filled += std::size_t(n);
        complete = n == 0;
    }
    if (filled > limit)
        return tooLarge(file, limit);
    bytes.resize(filled);
    if (resident)
        dropPagesNotIn(fd, *resident, filled);
    else if (cached < 0)
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    return bytes;
}

} // namespace

Result<std::vector<std::uint8_t>> readFileBytes(const std::filesystem::path& file, std::uint64_t limit,
                                                Listed listed)
{
    return readWhole<std::vector<std::uint8_t>>(file, limit, listed);
}

Result<std::string> readFileText(const std::filesystem::path& file, std::uint64_t limit, Listed listed)
{
    return readWhole<std::string>(file, limit, listed);
}

} // namespace tarnivo
