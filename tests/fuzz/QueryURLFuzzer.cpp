// Feeds arbitrary text to the "tarnivo:" link reader. What it accepts becomes query text typed into a
// window, so both fields must be UTF-8.
#include "core/QueryURL.h"
#include "core/StringUtils.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    const std::string_view raw(reinterpret_cast<const char*>(bytes), size);
    // Most inputs would fail the scheme test at once; the reader is tried on a link too.
    for (const std::string& text : {std::string(raw), "tarnivo:?" + std::string(raw)}) {
        const auto request = tarnivo::parseQueryURL(text);
        if (request && (!tarnivo::utf8Data(request->query) || !tarnivo::utf8Data(request->locationName)))
            std::abort();
    }
    return 0;
}
