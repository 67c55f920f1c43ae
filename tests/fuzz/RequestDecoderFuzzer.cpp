// Feeds arbitrary bytes to the service's decoders of what crosses its socket: requests, word counts
// and the footprint. Nothing may be converted out of range (UBSan), and a request that decodes must
// encode back to the same request.
#include "content/WordsInFileProtocol.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    const std::string_view payload(reinterpret_cast<const char*>(bytes), size);
    if (const auto request = tarnivo::WordsInFileProtocol::decodeRequest(payload))
        if (tarnivo::WordsInFileProtocol::decodeRequest(tarnivo::WordsInFileProtocol::encode(*request)) != request)
            std::abort();
    if (const auto counts = tarnivo::WordsInFileProtocol::decodeWordCounts(payload))
        (void)tarnivo::WordsInFileProtocol::encode(*counts);
    (void)tarnivo::WordsInFileProtocol::decodeFootprint(payload);
    return 0;
}
