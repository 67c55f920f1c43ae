/*
 * Reads one piece of a file at a given offset and cuts it back to a whole character, so that
 * pieces can be shown one after another.
 */
#include "inspector/TextChunk.h"

#include "platform/fs/FileBytes.h"

#include <cerrno>
#include <unistd.h>

namespace tarnivo {

Result<TextChunk> readTextChunk(const std::string& path, std::uint64_t offset, std::size_t maxBytes)
{
    auto file = RegularFile::open(path);
    if (!file)
        return file.error();
    // One byte more tells whether anything follows.
    std::string bytes(maxBytes + 1, '\0');
    std::size_t got = 0;
    // pread may return fewer bytes than asked, so reading goes on until the buffer is full or 0
    // marks the end of the file.
    while (got < bytes.size()) {
        const ssize_t n = ::pread(file->descriptor(), bytes.data() + got, bytes.size() - got,
                                  static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Error::posix(errno, "read " + path);
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    TextChunk chunk;
    chunk.atEnd = got <= maxBytes;
    bytes.resize(std::min(got, maxBytes));
    // With a limit of 4, "abcé" is 5 bytes: the kept fourth byte leads a two-byte character, so 3
    // bytes stay and `next` is `offset` + 3.
    if (!chunk.atEnd) {
        // Back to the start of the last character when its bytes run past the limit.
        std::size_t start = bytes.size();
        while (start > 0 && (static_cast<unsigned char>(bytes[start - 1]) & 0xC0) == 0x80)
            --start;
        if (start > 0) {
            const auto lead = static_cast<unsigned char>(bytes[start - 1]);
            const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
            if (bytes.size() - (start - 1) < length)
                bytes.resize(start - 1);
        }
    }
    chunk.next = offset + bytes.size();
    chunk.bytes = std::move(bytes);
    return chunk;
}

} // namespace tarnivo
