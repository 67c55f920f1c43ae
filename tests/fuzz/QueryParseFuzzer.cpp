// Parses arbitrary query text with the program's own sentence templates and styles it, as the query
// field does on every keystroke. Settings come from a store in memory, never the user's file.
#include "core/DefaultsStore.h"
#include "query/QueryContainer.h"
#include "query/QueryStyling.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    // The cost of long texts is the query benchmark's business; here the shapes matter.
    if (size > 4096)
        return 0;
    static tarnivo::DefaultsStore defaults{std::filesystem::path()};
    const std::string_view text(reinterpret_cast<const char*>(bytes), size);
    const tarnivo::QueryContainer query(text, {.defaults = &defaults});
    tarnivo::QueryStyling::styleQueryString(query, true);
    tarnivo::QueryStyling::styleQueryString(query, false, tarnivo::TextUnit::utf16Units);
    return 0;
}
