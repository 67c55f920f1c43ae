#pragma once

#include "core/Locked.h"
#include "protocol/SearchDataSource.h"
#include "query/Command.h"
#include "query/CommandFactory.h"
#include "query/VariableParserResult.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>

namespace tarnivo {

class KnownDirectoriesCommand;

// Lists the folder of the query's remembered-folders command, breadth first, one batch per folder.
class KnownDirectoriesSearch final : public SearchDataSource {
  public:
    std::string debugDescription() const override { return "KnownDirectoriesSearch"; }
    SearchResultSupplier type() const override { return SearchResultSupplier::KnownDirectoriesSearch; }
    std::vector<std::string> dataSourceLocations(const SearchQuery& forQuery) const override;
    void search(const SearchQuery& query, SearchDataSourceDelegate& handler) override;
    // The listing asks the handler before each folder.
    void searchShouldStop() override {}
};

// Searches one favourite folder by listing it, in place of the search engines: only its top level when
// the command is alone or `shallow`, its whole tree when words or other commands judge what it finds.
class KnownDirectoriesCommand final : public CommandBase {
  public:
    KnownDirectoriesCommand(std::optional<std::string> directory, bool shallow);

    // Bound to the editor row (main thread), read by the listing (its engine thread).
    std::optional<std::string> directory() const { return directory_.value(); }
    void setDirectory(std::optional<std::string> directory)
    {
        directory_.access([&](auto& d) { d = std::move(directory); });
    }
    bool shallow() const { return shallow_.load(); }
    void setShallow(bool shallow) { shallow_.store(shallow); }

    // The name of the favourite that holds the folder ("shallow" before it for the top level alone), so
    // that the query keeps the folder when it is written anew; empty when no favourite names the folder.
    std::string commandToString() const override;
    std::string commandExample() const override { return commandToString(); }
    CommandApplyResult commandImpApply(SearchResult&, SearchDataSourceDelegate*, const QueryContainer&) override
    {
        return CommandApplyResult::accept;
    }
    void commandImpQuerySearchArguments(QuerySearchArguments& to) const override;
    std::vector<std::shared_ptr<SearchDataSource>> suppliedDataSources() const override
    {
        return {knownDirectoriesSearch};
    }
    bool isReplaceableWith(const Command& otherCmd) const override;
    std::shared_ptr<Command> copy() const override;
    std::shared_ptr<CommandRowEditorView> commandRowEditorView() override;
    std::optional<AvailableHelpFileNames> helpFileName() const override { return std::nullopt; }
    std::string debugDescription() const override { return "remembered " + directory().value_or(""); }

  private:
    Locked<std::optional<std::string>> directory_;
    std::atomic<bool> shallow_;
    const std::shared_ptr<KnownDirectoriesSearch> knownDirectoriesSearch = std::make_shared<KnownDirectoriesSearch>();
};

class KnownDirectoriesFactory final : public CommandFactory {
  public:
    std::vector<std::string> commandNames() const override { return {"remembered", "rememberedShallow"}; }
    // Needs the folder path (the "~remembered" value) as first value.
    std::shared_ptr<Command> create(const std::string& commandName, const CommandArgs& args,
                                    const CommandFlags& flags) const override;

    // "~remembered": one word naming a favourite folder (compared in lower case) gives its path.
    static std::optional<VariableParserResult> rememberedVariable(SentenceComponentsView words);
    // Completes the first word among "shallow" and the favourites' names.
    static std::optional<std::string> autoCompletor(SentenceComponentsView input);
};

} // namespace tarnivo
