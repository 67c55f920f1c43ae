#include "query/KnownDirectoriesCommand.h"

#include "platform/fs/DirectoryIterator.h"
#include "protocol/SearchDataSourceDelegate.h"
#include "protocol/SearchResult.h"
#include "query/FavoriteFolders.h"
#include "query/QueryContainer.h"
#include "query/SearchQuery.h"
#include "query/TemplateVariables.h"
#include "query/TextSupport.h"

#include <deque>

namespace tarnivo {

std::vector<std::string> KnownDirectoriesSearch::dataSourceLocations(const SearchQuery& forQuery) const
{
    const auto command = forQuery.parsed().findCommand<KnownDirectoriesCommand>();
    if (!command)
        return {};
    if (auto directory = command->directory())
        return {std::move(*directory)};
    return {};
}

void KnownDirectoriesSearch::search(const SearchQuery& query, SearchDataSourceDelegate& handler)
{
    const QueryContainer& parsed = query.parsed();
    const auto command = parsed.findCommand<KnownDirectoriesCommand>();
    const auto directory = command ? command->directory() : std::nullopt;
    if (!directory)
        return;
    // Alone, the command shows the folder; with words or other commands to judge, its whole tree.
    const bool descend =
        !command->shallow() && (parsed.commandsFoundInQuery().size() >= 2 || !parsed.searchWords().empty());

    std::string top = *directory; // favourites are often stored with a trailing "/"
    while (top.size() > 1 && top.back() == '/')
        top.pop_back();
    std::deque<std::string> folders{std::move(top)};
    DirectoryIterator iterator;
    while (!folders.empty()) {
        if (handler.shouldStop())
            return;
        const std::string folder = std::move(folders.front());
        folders.pop_front();
        // A folder that cannot be listed gives an empty batch.
        auto listing = iterator.contentsOfDirectoryAtPath_galb(folder);
        std::vector<SearchResult> batch;
        batch.reserve(listing.items.size());
        for (const auto& item : listing.items) {
            if (item.name.starts_with("."))
                continue;
            if (descend && item.isDirectory)
                folders.push_back(item.fullPath);
            batch.emplace_back(SearchResultSupplier::fileSystem, item, std::nullopt, true);
        }
        handler.supplySearchResults(std::move(batch), *this);
    }
}

KnownDirectoriesCommand::KnownDirectoriesCommand(std::optional<std::string> directory, bool shallow)
    : CommandBase({.stopsWordBasedSearches = true, .bringsEngines = true}), directory_(std::move(directory)),
      shallow_(shallow)
{
}

std::string KnownDirectoriesCommand::commandToString() const
{
    const auto folder = directory();
    if (!folder)
        return {};
    for (const auto& [name, path] : FavoriteFolders(std::as_const(DefaultsStore::standard())).keyFolderPairs)
        if (path == *folder)
            return (shallow() ? "shallow " : "") + queryTextWord(name);
    return {};
}

void KnownDirectoriesCommand::commandImpQuerySearchArguments(QuerySearchArguments& to) const
{
    to.checkPathForResults = false;
}

bool KnownDirectoriesCommand::isReplaceableWith(const Command& otherCmd) const
{
    return dynamic_cast<const KnownDirectoriesCommand*>(&otherCmd) != nullptr;
}

std::shared_ptr<Command> KnownDirectoriesCommand::copy() const
{
    // A folder cleared in the editor row stays cleared: the copy's listing then reports nothing.
    return std::make_shared<KnownDirectoriesCommand>(directory(), shallow());
}

std::shared_ptr<CommandRowEditorView> KnownDirectoriesCommand::commandRowEditorView()
{
    return std::make_shared<BoundCommandRow>(std::vector<BoundCommandRow::Binding>{
        BoundCommandRow::label("Known Directory"),
        BoundCommandRow::textField(
            "", "Name", 0, 260, [this] { return directory().value_or(""); },
            [this](std::string text) {
                setDirectory(text.empty() ? std::nullopt : std::optional<std::string>(std::move(text)));
            }),
        BoundCommandRow::choice(
            "", {"Sub Folders", "Top Level Only"}, 140, [this] { return std::int64_t{shallow() ? 1 : 0}; },
            [this](std::int64_t index) { setShallow(index == 1); }),
    });
}

std::shared_ptr<Command> KnownDirectoriesFactory::create(const std::string& commandName, const CommandArgs& args,
                                                         const CommandFlags&) const
{
    const auto* directory = args.empty() ? nullptr : std::any_cast<std::string>(&args.front());
    if (!directory)
        return nullptr;
    if (commandName == "remembered")
        return std::make_shared<KnownDirectoriesCommand>(*directory, false);
    if (commandName == "rememberedShallow")
        return std::make_shared<KnownDirectoriesCommand>(*directory, true);
    return nullptr;
}

std::optional<VariableParserResult> KnownDirectoriesFactory::rememberedVariable(SentenceComponentsView words)
{
    if (words.empty())
        return std::nullopt;
    const FavoriteFolders favourites(std::as_const(DefaultsStore::standard()));
    const auto found = favourites.keyFolderPairs.find(lowercased(words.front().textOriginalCase));
    if (found == favourites.keyFolderPairs.end())
        return std::nullopt;
    return VariableParserResult{found->second, 1};
}

std::optional<std::string> KnownDirectoriesFactory::autoCompletor(SentenceComponentsView input)
{
    if (input.empty())
        return std::nullopt;
    std::vector<std::string> candidates{"shallow"};
    const auto names = FavoriteFolders(std::as_const(DefaultsStore::standard())).folderNames();
    candidates.insert(candidates.end(), names.begin(), names.end());
    return possibleCompletion(candidates, input.front().textLowered);
}

} // namespace tarnivo
