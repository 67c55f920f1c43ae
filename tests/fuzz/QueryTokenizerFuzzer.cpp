// Feeds arbitrary text to the query tokenizer, with and without parentheses as tokens, and
// re-tokenizes every token as a quoted phrase is. Every token must have a well-formed position.
#include "query/SentenceComponent.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void requireWellFormed(const tarnivo::SentenceComponent& token)
{
    if (token.position.lowerBound < 0 || token.position.length() < 0)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(bytes), size);
    for (const bool splitParens : {false, true}) {
        for (const tarnivo::SentenceComponent& token :
             tarnivo::SentenceComponent::parseWords(text, std::nullopt, splitParens)) {
            requireWellFormed(token);
            for (const tarnivo::SentenceComponent& word : tarnivo::SentenceComponent::expandWord(token))
                requireWellFormed(word);
        }
    }
    return 0;
}
