#include "query/DateCommandWhat.h"

#include <array>
#include <string_view>
#include <utility>

namespace tarnivo {

namespace {

constexpr std::array<std::pair<std::string_view, DateCommandWhat>, 5> kindWords = {{
    {"modified", DateCommandWhat::modificationDate},
    {"changed", DateCommandWhat::modificationDate},
    {"edited", DateCommandWhat::modificationDate},
    {"created", DateCommandWhat::creationDate},
    {"made", DateCommandWhat::creationDate},
}};

} // namespace

std::optional<DateCommandWhat> DateCommandWhatFrom(const SentenceComponent& word)
{
    for (const auto& [text, what] : kindWords)
        if (word.textLowered == text)
            return what;
    if (word.textLowered == DateCommandWhatWord(DateCommandWhat::accessDate))
        return DateCommandWhat::accessDate;
    return std::nullopt;
}

std::string DateCommandWhatWord(DateCommandWhat what)
{
    switch (what) {
    case DateCommandWhat::modificationDate:
        return "modified";
    case DateCommandWhat::creationDate:
        return "created";
    case DateCommandWhat::accessDate:
        return "accessed";
    }
    return "modified";
}

std::optional<std::string> dateTypeCompletor(SentenceComponentsView words)
{
    if (words.empty() || words.front().textLowered.empty())
        return std::nullopt;
    const std::string& typed = words.front().textLowered;
    for (const auto& [text, what] : kindWords)
        if (text.starts_with(typed) && text != typed)
            return std::string(text);
    return std::nullopt;
}

} // namespace tarnivo
