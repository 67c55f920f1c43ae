#pragma once

#include "query/Command.h"

#include <string>
#include <vector>

namespace tarnivo {

// The minus words of a query ("-old") as one command. It has no factory: the parsed query makes it.
class NotIncludingWords final : public CommandBase {
  public:
    explicit NotIncludingWords(std::vector<std::string> words);

    // The minus words as the query or the editor row gave them, each possibly still with its "-".
    const std::vector<std::string>& rawWords() const { return rawWords_; }
    void setRawWords(std::vector<std::string> words);

    std::string commandToString() const override;
    std::string commandExample() const override { return "-dogs"; }
    // Excludes an item whose lower-cased name contains any of the words.
    CommandApplyResult commandImpApply(SearchResult& to, SearchDataSourceDelegate* feedback,
                                       const QueryContainer& forQuery) override;
    CommandApplyResult checkName(std::string_view itemName) const;
    bool isReplaceableWith(const Command& otherCmd) const override;
    std::shared_ptr<Command> copy() const override;
    std::shared_ptr<CommandRowEditorView> commandRowEditorView() override;
    std::optional<AvailableHelpFileNames> helpFileName() const override;
    std::string debugDescription() const override { return {}; }

  private:
    std::vector<std::string> rawWords_;
    std::vector<std::string> words_; // one leading "-" removed, lower-cased
};

} // namespace tarnivo
