#pragma once

#include "core/Result.h"

#include <cstdint>
#include <string>

namespace tarnivo {

// A piece of a text file, so a huge file is shown from its beginning at once and read further on demand.
struct TextChunk {
    std::string bytes;        // ends after a whole UTF-8 character
    std::uint64_t next = 0;   // where the next piece starts
    bool atEnd = false;       // nothing follows
};

// Up to `maxBytes` of a regular file from `offset` (a FIFO or a device is refused: it could block); a
// UTF-8 character cut by the limit is left to the next piece. A "POSIX" error when it can't be read.
// Blocks: call it off the main thread.
Result<TextChunk> readTextChunk(const std::string& path, std::uint64_t offset, std::size_t maxBytes);

} // namespace tarnivo
