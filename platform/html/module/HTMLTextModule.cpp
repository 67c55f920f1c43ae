/*
 * Wraps HTMLReader::text() as the module's function table.
 */
#include "platform/html/HTMLText.h"
#include "platform/html/reader/HTMLReader.h"

namespace {

std::optional<std::string> plainText(std::string_view html)
{
    return tarnivo::HTMLReader::text({reinterpret_cast<const std::uint8_t*>(html.data()), html.size()});
}

constexpr tarnivo::HTMLText::Module module{plainText};

} // namespace

// C linkage keeps the name unmangled, so it can be looked up as moduleEntryName.
extern "C" __attribute__((visibility("default"))) const tarnivo::HTMLText::Module* tarnivo_html_text_module()
{
    return &module;
}
