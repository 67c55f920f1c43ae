#include "query/UTICommand.h"

#include <algorithm>

#include "platform/fs/PathText.h"
#include "protocol/SearchResult.h"
#include "query/TemplateVariables.h"

namespace tarnivo {

CommandApplyResult UTICommand::commandImpApply(SearchResult& to, SearchDataSourceDelegate*, const QueryContainer&)
{
    if ((wantedUTI == "file" && !to.isDirectory) || (wantedUTI == "folder" && to.isDirectory))
        return CommandApplyResult::accept;
    for (const auto& [word, identifier] : specialCaseToUTI)
        if (word == wantedUTI) {
            auto type = registry.typeIdentifierOfFile(to.path);
            if (type && registry.conformsTo(*type, identifier))
                return CommandApplyResult::accept;
            break;
        }
    if (assistant.utiInformationIncludesWord(pathExtension(to.path), to.path, wantedUTI))
        return CommandApplyResult::accept;
    return CommandApplyResult::exclude;
}

bool UTICommand::isReplaceableWith(const Command& otherCmd) const
{
    const auto* other = dynamic_cast<const UTICommand*>(&otherCmd);
    return other && other->wantedUTI == wantedUTI;
}

std::shared_ptr<Command> UTICommand::copy() const
{
    return std::make_shared<UTICommand>(wantedUTI, assistant, registry);
}

std::optional<AvailableHelpFileNames> UTICommand::helpFileName() const
{
    return AvailableHelpFileNames::kind;
}

std::shared_ptr<Command> UTICommandFactory::create(const std::string&, const CommandArgs& args,
                                                   const CommandFlags&) const
{
    const auto* word = args.empty() ? nullptr : std::any_cast<std::string>(&args.front());
    if (!word)
        return nullptr;
    return std::make_shared<UTICommand>(*word);
}

std::optional<VariableParserResult> UTICommandFactory::utiVariable(SentenceComponentsView words)
{
    if (words.empty())
        return std::nullopt;
    const std::string& word = words.front().textLowered;
    if (word == "folder" || word == "content" || autoCompletor(words))
        return std::nullopt;
    return VariableParserResult{word, 1};
}

std::optional<std::string> UTICommandFactory::autoCompletor(SentenceComponentsView input)
{
    if (input.empty())
        return std::nullopt;
    std::vector<std::string> kindWords;
    for (const auto& [word, identifier] : UTICommand::specialCaseToUTI)
        kindWords.emplace_back(word);
    return possibleCompletion(kindWords, input.front().textLowered);
}

std::shared_ptr<CommandRowEditorView> UTICommand::commandRowEditorView()
{
    auto kind = BoundCommandRow::textField(
        "", "", 200, 0, [this] { return wantedUTI; }, [this](std::string text) { wantedUTI = std::move(text); });
    for (const auto& [word, uti] : specialCaseToUTI)
        kind.control.insertMenu.push_back({std::string(word), std::string(word)});
    std::stable_sort(kind.control.insertMenu.begin(), kind.control.insertMenu.end(),
                     [](const auto& a, const auto& b) { return a.title < b.title; });
    return std::make_shared<BoundCommandRow>(std::vector<BoundCommandRow::Binding>{
        BoundCommandRow::label("Kind is"),
        std::move(kind),
    });
}

} // namespace tarnivo
