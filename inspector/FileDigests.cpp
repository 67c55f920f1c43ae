/*
 * Feeds one file to all the requested digests in a single pass, in pieces of up to 1 MiB, and
 * times the reads alone.
 */
#include "inspector/FileDigests.h"

#include "platform/fs/FileBytes.h"

#include <cerrno>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <unistd.h>

namespace tarnivo {

Result<FileDigests> digestFile(const std::string& path, const std::vector<Digest::Algorithm>& algorithms,
                               const std::atomic<bool>& stop)
{
    auto file = RegularFile::open(path);
    if (!file)
        return file.error();
    std::optional<Digest::Digests> made;
    try {
        // Setting up the digests may throw; callers get an error result instead.
        made.emplace(algorithms);
    } catch (const std::exception& why) {
        return Error::posix(ENOSYS, std::string("digest ") + why.what());
    }
    auto& digests = *made;
    std::string buffer(1 << 20, '\0');
    std::chrono::steady_clock::duration reading{};
    for (;;) {
        // Looked at before each read, so a stop waits for one piece at most.
        if (stop)
            return Error::posix(ECANCELED, "digest " + path);
        const auto start = std::chrono::steady_clock::now();
        const ssize_t n = ::read(file->descriptor(), buffer.data(), buffer.size());
        reading += std::chrono::steady_clock::now() - start;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Error::posix(errno, "read " + path);
        // Zero is the end of the file; an empty file thus gives the digests of no bytes.
        if (n == 0)
            break;
        digests.update(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
    }
    return FileDigests{digests.hex(), std::chrono::duration<double>(reading).count()};
}

} // namespace tarnivo
