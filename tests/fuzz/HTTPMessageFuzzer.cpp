// Feeds arbitrary bytes to the media server's request parser: every buffer gives a verdict, and a
// range read from any request lies inside the file.
#include "network/media/QVHTTPMessage.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    using namespace tarnivo;
    const auto result = QVHTTPMessage::parse({reinterpret_cast<const char*>(bytes), size});
    if (!result.message)
        return 0;
    const QVHTTPMessage& message = *result.message;
    for (const std::int64_t fileSize : {std::int64_t(0), std::int64_t(1000), INT64_MAX}) {
        const auto range = message.httpRangeField(fileSize);
        if (range && (range->firstByte < 0 || range->firstByte > range->lastByte || range->lastByte >= fileSize))
            std::abort();
    }
    (void)message["SOAPACTION"];
    (void)message.data();
    (void)message.debugDescription();
    return 0;
}
