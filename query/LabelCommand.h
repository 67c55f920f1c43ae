#pragma once

#include "platform/tags/LabelTagManager.h"
#include "query/Command.h"
#include "query/CommandFactory.h"

#include <optional>
#include <string>

namespace tarnivo {

// Keeps (or, with notTag, drops) the items with a tag whose name holds labelName: the item's tag names,
// joined by blanks and lower-cased, contain it. Unreadable tags count as none.
class LabelCommand final : public CommandBase {
  public:
    LabelCommand(std::string labelName, bool notTag)
        : CommandBase({.supportsBooleanCombination = true}), labelName(std::move(labelName)), notTag(notTag)
    {
    }

    // Bound to the editor row; lower case when it comes from the parser.
    std::string labelName;
    bool notTag = false;

    // "tag <name>", or "not tag <name>" for the excluding form; a name that would not read back as one
    // word is written as a quoted phrase.
    std::string commandToString() const override;
    std::string commandExample() const override;
    CommandApplyResult commandImpApply(SearchResult& to, SearchDataSourceDelegate* feedback,
                                       const QueryContainer& forQuery) override;
    bool isReplaceableWith(const Command& otherCmd) const override;
    std::shared_ptr<Command> copy() const override;
    std::shared_ptr<CommandRowEditorView> commandRowEditorView() override;
    std::optional<AvailableHelpFileNames> helpFileName() const override;
    std::string debugDescription() const override { return commandToString(); }
};

class LabelCommandFactory final : public CommandFactory {
  public:
    std::vector<std::string> commandNames() const override { return {"label", "labelExcluding"}; }
    // Needs the tag name token as first value; "labelExcluding" makes the excluding form.
    std::shared_ptr<Command> create(const std::string& commandName, const CommandArgs& args,
                                    const CommandFlags& flags) const override;

    // ~tagCompletor: the first known tag (lower case, in display order) that extends the first token.
    static std::optional<std::string> autoCompletor(SentenceComponentsView inputWords);
    static std::optional<std::string> autoCompletor(SentenceComponentsView inputWords,
                                                    const LabelTagManager& tags);
};

} // namespace tarnivo
