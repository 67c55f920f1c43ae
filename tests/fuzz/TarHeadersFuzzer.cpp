// Feeds arbitrary bytes to the tar header reader: ustar, pax and GNU long-name headers of any shape
// give a member list within the data's bounds.
#include "content/search/TarArchive.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    for (const auto& entry : tarnivo::TarArchive::parseBlocks({bytes, size}))
        if (entry.dataOffset < 0 || std::uint64_t(entry.dataOffset) > size ||
            entry.size > size - std::uint64_t(entry.dataOffset))
            std::abort();
    return 0;
}
