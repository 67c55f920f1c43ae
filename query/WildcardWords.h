#pragma once

#include "query/Command.h"

#include <string>
#include <string_view>
#include <vector>

namespace tarnivo {

// The name words typed with an asterisk (report*, *memo): keeps the items whose names have those words at the
// beginning or end of the name or of a word of it. Made by the parsed query, never written after the colon.
class WildcardWords : public CommandBase {
  public:
    explicit WildcardWords(SentenceComponents words);

    const SentenceComponents words;
    const std::vector<std::string> prefixes; // textLowered of the words written word*
    const std::vector<std::string> suffixes; // textLowered of the words written *word

    // The verdict on a lower-cased file name: accept or exclude.
    CommandApplyResult checkWildCardsFor(std::string_view name) const;
    // The same for a path or name, by its last component in any case.
    CommandApplyResult checkWildCardsForPath(std::string_view path) const;
    // Whether the word, lower-cased, is one of these asterisk words with its asterisk on that side.
    bool holds(std::string_view textLowered, SentenceComponent::Wildcard wildcard) const;

    std::string commandToString() const override { return {}; }
    std::string commandExample() const override { return {}; }
    CommandApplyResult commandImpApply(SearchResult& to, SearchDataSourceDelegate* feedback,
                                       const QueryContainer& forQuery) override;
    bool isReplaceableWith(const Command&) const override { return false; }
    std::shared_ptr<Command> copy() const override;
    std::optional<AvailableHelpFileNames> helpFileName() const override;
    std::string debugDescription() const override;
};

} // namespace tarnivo
