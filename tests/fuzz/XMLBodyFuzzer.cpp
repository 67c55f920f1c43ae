// Feeds arbitrary bytes to the SOAP body reader: any body gives its elements or nothing.
#include "network/media/XMLUnpacker.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    (void)tarnivo::XMLUnpacker::decode({reinterpret_cast<const char*>(bytes), size});
    return 0;
}
