// Feeds arbitrary bytes to the HTML reader: any page, in any declared encoding, gives text or
// nothing, within bounds.
#include "platform/html/reader/HTMLReader.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    (void)tarnivo::HTMLReader::text({bytes, size});
    return 0;
}
