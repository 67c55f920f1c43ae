#include "query/DateCommandWhat.h"

namespace tarnivo {

std::optional<DateCommandWhat> DateCommandWhatFrom(const SentenceComponent& word)
{
    const std::string& t = word.textLowered;
    if (t == "modified" || t == "changed" || t == "edited")
        return DateCommandWhat::modificationDate;
    if (t == "created" || t == "made")
        return DateCommandWhat::creationDate;
    return std::nullopt;
}

} // namespace tarnivo
