#pragma once

#include "query/Command.h"
#include "query/CommandFactory.h"
#include "query/CommandRoles.h"
#include "query/VariableParserResult.h"

#include <string>

namespace tarnivo {

// Keeps (or, with `not`, drops) the items whose file-name extension is the wanted one. The parsed query
// orders it before every other command.
class ExtensionCommand final : public CommandBase, public CommandWithRole {
  public:
    // The extension is stored in lower case, one leading "." removed.
    ExtensionCommand(std::string extension, bool not_);

    // Bound to the editor row.
    std::string wantedFileNameExtension;
    bool not_ = false;

    CommandRole commandRole() const override { return CommandRole::extension; }
    std::string commandToString() const override;
    std::string commandExample() const override;
    CommandApplyResult commandImpApply(SearchResult& to, SearchDataSourceDelegate* feedback,
                                       const QueryContainer& forQuery) override;
    std::vector<std::string> commandImpExtraSearchStrings() const override;
    std::vector<std::string> commandExtraHighlightStrings() const override;
    bool isReplaceableWith(const Command& otherCmd) const override;
    std::shared_ptr<Command> copy() const override;
    std::shared_ptr<CommandRowEditorView> commandRowEditorView() override;
    std::optional<AvailableHelpFileNames> helpFileName() const override;
    std::string debugDescription() const override { return commandToString(); }
};

class ExtensionCommandFactory final : public CommandFactory {
  public:
    std::vector<std::string> commandNames() const override { return {"extension", "extensionNot"}; }
    // Needs the extension text as first value; every name but "extension" makes the excluding form.
    std::shared_ptr<Command> create(const std::string& commandName, const CommandArgs& args,
                                    const CommandFlags& flags) const override;

    // ~extension: a first token starting with "." gives its lower-case text without the dot.
    static std::optional<VariableParserResult> extensionVariable(SentenceComponentsView words);
};

} // namespace tarnivo
