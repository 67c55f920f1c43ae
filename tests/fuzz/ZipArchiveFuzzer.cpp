// Feeds arbitrary bytes to the zip reader: the central directory, every member's inflation (as
// claimed and as raw deflate data of a claimed size) and the office reader over the archive. What
// inflates never exceeds its claim.
#include "content/OfficeDocumentReader.h"
#include "content/ZipArchive.h"

#include <cstdlib>

namespace {

// Members claiming more are refused before any work; keeps each run short.
constexpr std::int64_t memberLimit = 1 << 20;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    using tarnivo::ZipArchive;
    const ZipArchive archive(ZipArchive::Bytes(bytes, bytes + size));
    for (const auto& entry : archive.entries()) {
        const auto data = archive.decompress(entry, tarnivo::ContentProgress::none(), memberLimit);
        if (data && std::int64_t(data->size()) != entry.uncompressedSize)
            std::abort();
    }
    if (size > 4) {
        // The first four bytes claim a size for the rest as raw deflate data.
        const std::int64_t claim = (bytes[0] | bytes[1] << 8 | bytes[2] << 16) & (memberLimit - 1);
        const auto inflated =
            ZipArchive::rawInflate({bytes + 4, size - 4}, claim, tarnivo::ContentProgress::none());
        if (inflated && std::int64_t(inflated->size()) > claim)
            std::abort();
    }
    (void)tarnivo::OfficeDocumentReader::plainText(archive);
    return 0;
}
