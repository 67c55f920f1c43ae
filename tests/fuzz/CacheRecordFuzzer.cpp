// Feeds arbitrary bytes to the decoders of legacy cache files: packed id lists, word container
// records, item records and the LMDB file check. Decoding must never read out of bounds, and what
// decodes must encode back to the same values.
#include "caches/ContentIndexFSItem.h"
#include "caches/LMDBError.h"
#include "caches/LMDBFileCheck.h"
#include "caches/PackedNumberList.h"
#include "caches/WordContainer.h"

#include <cstdlib>
#include <span>
#include <sys/mman.h>
#include <unistd.h>

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

void checkFile(std::span<const std::uint8_t> data)
{
    const int fd = memfd_create("fuzz-cache", MFD_CLOEXEC);
    if (fd < 0)
        return;
    if (write(fd, data.data(), data.size()) == static_cast<ssize_t>(data.size())) {
        try {
            tarnivo::LMDBFileCheck::verify(fd);
        } catch (const tarnivo::LMDBError&) {
        }
    }
    close(fd);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    const std::span<const std::uint8_t> data(bytes, size);

    const std::vector<std::uint32_t> values = tarnivo::unpackStored(data);
    require(tarnivo::unpackStored(tarnivo::storePacked(values)) == values);
    tarnivo::unpackStoredDeltas(data);

    tarnivo::WordContainer container("w", tarnivo::LMDBData(data.begin(), data.end()), true);
    const auto usage = container.documentsAndUsage();
    tarnivo::WordContainer reread("w", container.dataToStore(), true);
    require(reread.documentsAndUsage() == usage);

    if (const auto item = tarnivo::ContentIndexFSItem::fromData(data)) {
        const auto again = tarnivo::ContentIndexFSItem::fromData(item->asData());
        require(again && again->name == item->name && again->parentID == item->parentID &&
                again->creationDate == item->creationDate &&
                again->modificationDate == item->modificationDate);
    }

    checkFile(data);
    return 0;
}
