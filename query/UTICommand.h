#pragma once

#include "query/Command.h"
#include "query/CommandFactory.h"
#include "query/UTIAssistant.h"
#include "query/VariableParserResult.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tarnivo {

// Keeps the items of one kind, named by a kind word ("image", "pdf", "folder", ...): "file" and "folder"
// by the item's directory flag, a word of the kind table by the conformance of the item's type, any word
// through the kind text and type declaration of the item's extension.
class UTICommand final : public CommandBase {
  public:
    // The kind words with their type identifiers; completion offers them in this order.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 16> specialCaseToUTI = {{
        {"alias", "com.apple.resolvable"},
        {"app", "com.apple.application"},
        {"archive", "public.archive"},
        {"audio", "public.audio"},
        {"diskimage", "public.disk-image"},
        {"executable", "public.executable"},
        {"font", "public.font"},
        {"image", "public.image"},
        {"movie", "public.movie"},
        {"pdf", "com.adobe.pdf"},
        {"presentation", "public.presentation"},
        {"source", "public.source-code"},
        {"spreadsheet", "public.spreadsheet"},
        {"text", "public.text"},
        {"video", "public.video"},
        {"public.data", "public.data"},
    }};

    explicit UTICommand(std::string wantedUTI, UTIAssistant& assistant = UTIAssistant::shared(),
                        const TypeRegistry& registry = TypeRegistry::shared())
        : CommandBase({.supportsBooleanCombination = true}), wantedUTI(std::move(wantedUTI)),
          assistant(assistant), registry(registry)
    {
    }

    // The kind word; bound to the editor row.
    std::string wantedUTI;

    std::string commandToString() const override { return "is " + wantedUTI; }
    std::string commandExample() const override { return "is **" + wantedUTI + "**"; }
    CommandApplyResult commandImpApply(SearchResult& to, SearchDataSourceDelegate* feedback,
                                       const QueryContainer& forQuery) override;
    bool isReplaceableWith(const Command& otherCmd) const override;
    std::shared_ptr<Command> copy() const override;
    std::shared_ptr<CommandRowEditorView> commandRowEditorView() override;
    std::optional<AvailableHelpFileNames> helpFileName() const override;
    std::string debugDescription() const override { return commandToString(); }

  private:
    UTIAssistant& assistant;
    const TypeRegistry& registry;
};

class UTICommandFactory final : public CommandFactory {
  public:
    std::vector<std::string> commandNames() const override { return {"uti"}; }
    // Needs the kind word of ~uti as first value.
    std::shared_ptr<Command> create(const std::string& commandName, const CommandArgs& args,
                                    const CommandFlags& flags) const override;

    // ~uti: the first token's lower-case text, unless it is "folder", "content" or an unfinished kind word.
    static std::optional<VariableParserResult> utiVariable(SentenceComponentsView words);
    // ~utiCompletor: the first kind word, in table order, that extends the first token's lower-case text.
    static std::optional<std::string> autoCompletor(SentenceComponentsView input);
};

} // namespace tarnivo
