// Feeds arbitrary text to the debug-script parser and words every step and error as the runner logs
// them. An error names a line of the text; a scroll lands on a row of the list.
#include "core/TNScriptParser.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(bytes), size);
    const auto parsed = tarnivo::TNScriptParser::parse(text);
    if (!parsed) {
        const auto& error = parsed.error();
        // Every line but the last ends in at least one byte.
        if (error.line < 1 || static_cast<std::size_t>(error.line) > text.size() + 1 || error.text.empty())
            std::abort();
        (void)error.description();
        return 0;
    }
    for (const auto& command : *parsed) {
        (void)command.name();
        (void)command.logText();
        (void)command.noWindowText();
        if (const auto* scroll = std::get_if<tarnivo::TNScriptCommand::scrollResults>(&command.step))
            for (std::int64_t first : {std::int64_t{0}, INT64_MAX})
                if (const auto row = tarnivo::scrollTargetRow(first, scroll->rows, 10); !row || *row < 0 || *row > 9)
                    std::abort();
    }
    return 0;
}
