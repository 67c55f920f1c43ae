/*
 * Filters results by the words typed with an asterisk. The constructor sorts the words' lowered
 * texts into prefixes and suffixes, and the check runs on the lowered last path component. A lone
 * prefix or suffix is tested against the whole name first; then each space-separated word of the
 * name is tested against all of them.
 */
#include "query/WildcardWords.h"

#include "platform/fs/PathText.h"
#include "protocol/SearchResult.h"
#include "query/TextSupport.h"

#include <algorithm>

namespace tarnivo {

namespace {

// Keeps typing order and duplicates, so the same word typed twice counts as two in the size tests
// of checkWildCardsFor.
std::vector<std::string> wordsWith(const SentenceComponents& words, SentenceComponent::Wildcard wildcard)
{
    std::vector<std::string> texts;
    for (const auto& w : words)
        if (w.wildcard == wildcard)
            texts.push_back(w.textLowered);
    return texts;
}

// The name's words at every U+0020, empty pieces left out.
std::vector<std::string> nameWords(std::string_view name)
{
    std::vector<std::string> words;
    // Each round takes the piece up to the next space or the end; for "a  b" the middle piece has
    // zero length and is skipped. The last round sets start past the size, which ends the loop.
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find(' ', start), name.size());
        if (end > start)
            words.push_back(lowercased(name.substr(start, end - start)));
        start = end + 1;
    }
    return words;
}

} // namespace

// Both lists are built from the member, not the moved-from parameter, so `words` must stay
// declared before them.
WildcardWords::WildcardWords(SentenceComponents words_)
    : CommandBase({.isOnlyAFilter = true}), words(std::move(words_)),
      prefixes(wordsWith(words, SentenceComponent::Wildcard::prefix)),
      suffixes(wordsWith(words, SentenceComponent::Wildcard::suffix))
{
}

CommandApplyResult WildcardWords::checkWildCardsFor(std::string_view name) const
{
    // With exactly one prefix the whole name must begin with it: "report*" excludes "my
    // report.txt", although its second word begins that way. With two or more prefixes this test
    // is skipped, and only the word test below applies.
    if (prefixes.size() == 1 && !name.starts_with(prefixes.front()))
        return CommandApplyResult::exclude;
    // The name includes its extension, so a lone "*memo" excludes "my memo.txt".
    if (suffixes.size() == 1 && !name.ends_with(suffixes.front()))
        return CommandApplyResult::exclude;
    // A word is rejected only when it contains the text but not at the required side; a word
    // without the text passes. With "re*" and "ma*", "remake" is excluded because "ma" occurs
    // inside it, while "red map" is accepted.
    const auto parts = nameWords(name);
    for (const auto& word : parts) {
        for (const auto& p : prefixes)
            if (word.find(p) != std::string::npos && !word.starts_with(p))
                return CommandApplyResult::exclude;
        for (const auto& s : suffixes)
            if (word.find(s) != std::string::npos && !word.ends_with(s))
                return CommandApplyResult::exclude;
    }
    return CommandApplyResult::accept;
}

CommandApplyResult WildcardWords::checkWildCardsForPath(std::string_view path) const
{
    // Lowering is needed because the stored texts are lowered and the comparisons are exact.
    return checkWildCardsFor(lowercased(lastPathComponent(path)));
}

bool WildcardWords::holds(std::string_view textLowered, SentenceComponent::Wildcard wildcard) const
{
    const auto in = [&](const std::vector<std::string>& texts) {
        return std::find(texts.begin(), texts.end(), textLowered) != texts.end();
    };
    return (wildcard == SentenceComponent::Wildcard::prefix && in(prefixes)) ||
           (wildcard == SentenceComponent::Wildcard::suffix && in(suffixes));
}

CommandApplyResult WildcardWords::commandImpApply(SearchResult& to, SearchDataSourceDelegate*,
                                                  const QueryContainer&)
{
    return checkWildCardsForPath(to.path);
}

std::shared_ptr<Command> WildcardWords::copy() const
{
    // Passing the words alone is enough, as the constructor derives both lists again.
    return std::make_shared<WildcardWords>(words);
}

std::optional<AvailableHelpFileNames> WildcardWords::helpFileName() const
{
    return AvailableHelpFileNames::wildcards;
}

std::string WildcardWords::debugDescription() const
{
    std::string text = "WildcardWords(";
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i)
            text += ' ';
        if (words[i].wildcard == SentenceComponent::Wildcard::suffix)
            text += '*';
        text += words[i].textLowered;
        if (words[i].wildcard == SentenceComponent::Wildcard::prefix)
            text += '*';
    }
    return text + ")";
}

} // namespace tarnivo
