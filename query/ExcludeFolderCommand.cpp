/*
 * Excludes items by a piece of text in the path of the folders above them. The constructor settles
 * what the text means, turning a favourite's name into its folder, and matching then works on
 * insidePath alone. That field is read again for each item, so an edit in the row takes effect
 * without a new command.
 */
#include "query/ExcludeFolderCommand.h"

#include "platform/fs/PathText.h"
#include "protocol/SearchResult.h"
#include "query/FavoriteFolders.h"
#include "query/SentenceComponent.h"
#include "query/TextSupport.h"

namespace tarnivo {

// The lookup is by exact name, letter case included. A "-name" that no favourite has stays as
// typed, dash included, and is matched as plain text.
ExcludeFolderCommand::ExcludeFolderCommand(const std::string& text, const DefaultsStore& store)
    : CommandBase({.supportsBooleanCombination = true}), insidePath(text), store(store)
{
    if (text.empty() || text.front() != '-')
        return;
    FavoriteFolders favorites(store);
    if (auto it = favorites.keyFolderPairs.find(text.substr(1)); it != favorites.keyFolderPairs.end())
        insidePath = it->second;
}

std::string ExcludeFolderCommand::commandToString() const
{
    return "excluding folder " + quotedPhrase(insidePath);
}

CommandApplyResult ExcludeFolderCommand::commandImpApply(SearchResult& to, SearchDataSourceDelegate*,
                                                         const QueryContainer&)
{
    // /Data/Work/a.txt gives "/data/work/", so "work" excludes it; the folder /Data/Work itself
    // gives "/data/" and stays. The added slash lets a piece ending in "/" match the last folder
    // too.
    const std::string folders = lowercased(deletingLastPathComponent(to.path)) + "/";
    std::string piece = lowercased(insidePath);
    // A folder path matches only up to a whole component: /a/b must not exclude what lies in /a/bc.
    if (piece.starts_with("/") && !piece.ends_with("/"))
        piece += '/';
    return folders.find(piece) != std::string::npos ? CommandApplyResult::exclude : CommandApplyResult::accept;
}

bool ExcludeFolderCommand::isReplaceableWith(const Command& otherCmd) const
{
    const auto* other = dynamic_cast<const ExcludeFolderCommand*>(&otherCmd);
    return other && other->insidePath == insidePath;
}

std::shared_ptr<Command> ExcludeFolderCommand::copy() const
{
    return std::make_shared<ExcludeFolderCommand>(insidePath, store);
}

std::optional<AvailableHelpFileNames> ExcludeFolderCommand::helpFileName() const
{
    return AvailableHelpFileNames::excludingFolders;
}

std::shared_ptr<Command> ExcludeFolderFactory::create(const std::string&, const CommandArgs& args,
                                                      const CommandFlags&) const
{
    const auto* token = firstSentenceComponent(args);
    if (!token)
        return nullptr;
    // The typed letter case is passed on because favourite names are compared exactly.
    return std::make_shared<ExcludeFolderCommand>(token->textOriginalCase);
}

// The callbacks hold this command by raw pointer, so it must outlive them. Text entered here is
// stored as it is, with no favourite lookup.
std::shared_ptr<CommandRowEditorView> ExcludeFolderCommand::commandRowEditorView()
{
    return std::make_shared<BoundCommandRow>(std::vector<BoundCommandRow::Binding>{
        BoundCommandRow::label("Exclude Folder"),
        BoundCommandRow::textField(
            "", "Folder or path component", 0, 240, [this] { return insidePath; },
            [this](std::string text) { insidePath = std::move(text); }),
    });
}

} // namespace tarnivo
