#pragma once

#include "core/Locked.h"
#include "core/OperationQueue.h"
#include "platform/apps/DesktopApplications.h"
#include "protocol/SearchDataSource.h"
#include "protocol/SearchResult.h"
#include "query/Command.h"
#include "query/CommandFactory.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tarnivo {

// The installed applications (the desktop's application entries) as results. One source serves the
// whole process: it is the search manager's apps engine and the engine of every "show apps" command.
// Made, it preloads the entries on a queue of its own; a search without the command gets that list
// and what the last apps search found in one batch, which the manager filters like any other results.
class ShowAppsCommandDataSource final : public SearchDataSource {
  public:
    using Lister = std::function<std::vector<DesktopApplication>(const std::function<bool()>& shouldStop)>;

    // `lister` reads the installed applications (any thread).
    explicit ShowAppsCommandDataSource(Lister lister = installedApplications);
    // Made on first use, which starts the preload.
    // One per process: the installed applications are read once for every search.
    static const std::shared_ptr<ShowAppsCommandDataSource>& shared();
    // Launch: makes the shared source (which starts its preload) the search managers' apps engine and
    // the query field's completion of application names.
    static void registerEngine();

    std::string debugDescription() const override { return "Apps"; }
    SearchResultSupplier type() const override { return SearchResultSupplier::showAppsCmd; }
    void search(const SearchQuery& query, SearchDataSourceDelegate& handler) override;
    // The listing asks its search's handler; there is nothing else to stop.
    void searchShouldStop() override {}

    // The file names of all known applications ("org.example.Editor.desktop"), each once, in the
    // localized order. Any thread.
    std::vector<std::string> namesOfAllApps() const;
    // Returns once the preload has ended.
    void waitUntilPreloaded() { preloadQueue.waitUntilAllOperationsAreFinished(); }

  private:
    const Lister lister;
    Locked<std::vector<SearchResult>> contentsOfAppsFolders;
    Locked<std::vector<SearchResult>> lastSearchResults;
    OperationQueue preloadQueue{1, "ShowAppsPreload"};
};

// Lists the installed applications, or the games among them; name words before the colon narrow the list.
class ShowAppsCommand final : public CommandBase {
  public:
    enum class Category { apps, games };

    explicit ShowAppsCommand(Category category)
        : CommandBase({.stopsWordBasedSearches = true, .bringsEngines = true}), category(category)
    {
    }

    const Category category;

    // Both categories read back as "apps".
    std::string commandToString() const override { return "apps"; }
    std::string commandExample() const override { return "show apps"; }
    CommandApplyResult commandImpApply(SearchResult&, SearchDataSourceDelegate*, const QueryContainer&) override
    {
        return CommandApplyResult::skip;
    }
    std::vector<std::shared_ptr<SearchDataSource>> suppliedDataSources() const override
    {
        return {ShowAppsCommandDataSource::shared()};
    }
    bool isReplaceableWith(const Command& otherCmd) const override
    {
        return dynamic_cast<const ShowAppsCommand*>(&otherCmd) != nullptr;
    }
    std::shared_ptr<Command> copy() const override { return std::make_shared<ShowAppsCommand>(category); }
    std::optional<AvailableHelpFileNames> helpFileName() const override
    {
        return AvailableHelpFileNames::showApp;
    }
    std::string debugDescription() const override { return category == Category::games ? "games" : "apps"; }
};

class ShowAppsCommandFactory final : public CommandFactory {
  public:
    std::vector<std::string> commandNames() const override { return {"listGames", "listApps"}; }
    std::shared_ptr<Command> create(const std::string& commandName, const CommandArgs&,
                                    const CommandFlags&) const override;
};

} // namespace tarnivo
