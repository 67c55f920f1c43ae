// Feeds arbitrary query text to the boolean parser, the first byte choosing which tokens count as
// recognised by a command and which stand for one, and evaluates the expression on a few names.
#include "query/BooleanExpr.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t choice = bytes[0];
    const std::string_view text(reinterpret_cast<const char*>(bytes + 1), size - 1);
    const tarnivo::SentenceComponents parts =
        tarnivo::SentenceComponent::parseWords(text, std::nullopt, true);
    auto selected = [&](const tarnivo::SentenceComponent& part, int bit) {
        return ((choice >> ((part.position.lowerBound + bit) % 8)) & 1) != 0;
    };
    const tarnivo::BooleanExpr expr = tarnivo::BooleanExpr::parseUnified(
        parts, [&](const tarnivo::SentenceComponent& part) { return selected(part, 0); },
        [&](const tarnivo::SentenceComponent& part) -> std::optional<int> {
            if (!selected(part, 3))
                return std::nullopt;
            return part.position.lowerBound % 4;
        });
    tarnivo::EvalContext context;
    context.caseSensitive = choice & 1;
    context.wholeWords = choice & 2;
    context.diacriticInsensitive = choice & 4;
    context.evaluateCommand = [](int index) { return index % 2 == 0; };
    context.splitWholeWords = [](std::string_view name) {
        return std::vector<std::string>{std::string(name)};
    };
    for (std::string_view name : {"", "report.pdf", "Ärger ünd Öl.txt", "a b c"})
        expr.matches(name, context);
    return 0;
}
