// Feeds arbitrary bytes to the RTF reader: it must end, within bounds, on any text.
#include "content/RTFReader.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    (void)tarnivo::RTFReader::plainText({reinterpret_cast<const char*>(bytes), size});
    return 0;
}
