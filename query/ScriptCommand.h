#pragma once

#include "query/Command.h"
#include "query/CommandFactory.h"
#include "query/VariableParserResult.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarnivo {

// What a script command runs: a script of the scripts folder. The value "~scriptName" gives the factory.
struct ScriptTarget {
    std::filesystem::path script;
    bool operator==(const ScriptTarget&) const = default;
};

// Runs one of the user's scripts on the window's selected rows instead of searching: "cleanup a b" runs the
// script Clean Up with the rows' paths, then "a" and "b", as its arguments.
class ScriptCommand final : public CommandBase {
  public:
    ScriptCommand(ScriptTarget type, SentenceComponents varArg);

    // The target and the argument words; the editor row changes them (main thread).
    ScriptTarget type;
    SentenceComponents varArg;

    // The arguments as typed, in order.
    std::vector<std::string> arguments() const;
    // Hands the script, the files and the arguments to the installed catalog on a later main-queue turn.
    void run(std::vector<std::string> targetFiles) const;

    // The script's command name, a space and the arguments as query text (the space stays without any).
    std::string commandToString() const override;
    std::string commandExample() const override { return commandToString(); }
    CommandApplyResult commandImpApply(SearchResult&, SearchDataSourceDelegate*, const QueryContainer&) override
    {
        return CommandApplyResult::accept;
    }
    bool isReplaceableWith(const Command& otherCmd) const override
    {
        return dynamic_cast<const ScriptCommand*>(&otherCmd) != nullptr;
    }
    std::shared_ptr<Command> copy() const override { return std::make_shared<ScriptCommand>(type, varArg); }
    // "Run", the scripts by command name and the "Arguments" field.
    std::shared_ptr<CommandRowEditorView> commandRowEditorView() override;
    std::optional<AvailableHelpFileNames> helpFileName() const override
    {
        return AvailableHelpFileNames::scripts;
    }
    std::string debugDescription() const override { return commandToString(); }
};

class ScriptCommandFactory final : public CommandFactory {
  public:
    std::vector<std::string> commandNames() const override { return {"scriptCommand"}; }
    // The first value is the ScriptTarget, the second, when present, the argument words.
    std::shared_ptr<Command> create(const std::string& commandName, const CommandArgs& args,
                                    const CommandFlags& flags) const override;

    // "~scriptName": the first script of the catalog whose command name is the first word ("mail" never
    // is), taking that word.
    static std::optional<VariableParserResult> scriptNameVariable(SentenceComponentsView inputWords);
    // The first script command name that begins with the typed word and is not that word.
    static std::optional<std::string> scriptNameCompletor(SentenceComponentsView inputWords);
};

} // namespace tarnivo
