/*
 * Turns the desktop's application entries into search results along two paths. The constructor
 * starts a preload that fills contentsOfAppsFolders, and a search without the command answers from
 * that list merged with lastSearchResults. A search with the command asks the lister afresh and,
 * for the apps category, replaces lastSearchResults with its finds. Both lists sit behind Locked
 * because the preload queue, searches and name completion can reach them at the same time.
 */
#include "query/ShowAppsCommand.h"

#include "core/LogFunc.h"
#include "core/StringUtils.h"
#include "platform/fs/DirectoryIterator.h"
#include "protocol/SearchDataSourceDelegate.h"
#include "protocol/SearchEngineRegistry.h"
#include "query/KnownDirectoriesCommand.h"
#include "query/QueryContainer.h"
#include "query/SearchAutoComplete.h"
#include "query/SearchQuery.h"

#include <set>

namespace tarnivo {

namespace {

// Empty when the attributes at app.path cannot be read, so callers drop such an entry instead of
// showing it half filled.
std::optional<SearchResult> applicationResult(const DesktopApplication& app)
{
    const auto item = DirectoryIterator::attributesOfItem(app.path);
    if (!item)
        return std::nullopt;
    return SearchResult(SearchResultSupplier::showAppsCmd, *item, std::nullopt, false);
}

void appendResults(Locked<std::vector<SearchResult>>& list, std::vector<SearchResult> results)
{
    list.access([&](auto& all) {
        all.insert(all.end(), std::make_move_iterator(results.begin()), std::make_move_iterator(results.end()));
    });
}

} // namespace

ShowAppsCommandDataSource::ShowAppsCommandDataSource(Lister lister) : lister(std::move(lister))
{
    LogFunc("preloading the installed applications");
    // The lister is named through this because the constructor parameter of the same name has
    // already been moved from. It gets an empty shouldStop, so the preload has no stop test.
    preloadQueue.addOperation([this] {
        std::vector<SearchResult> shown;
        for (const auto& app : this->lister({}))
            if (app.shouldShow)
                if (auto result = applicationResult(app))
                    shown.push_back(std::move(*result));
        // Added after the whole listing is done: a search that runs earlier finds this list empty,
        // not partly filled.
        appendResults(contentsOfAppsFolders, std::move(shown));
    });
}

const std::shared_ptr<ShowAppsCommandDataSource>& ShowAppsCommandDataSource::shared()
{
    // A function-local static is initialised once even when several threads arrive together, so
    // there is one preload.
    static const auto source = std::make_shared<ShowAppsCommandDataSource>();
    return source;
}

void ShowAppsCommandDataSource::registerEngine()
{
    SearchEngineRegistry::registerEngine(SearchEngineRegistry::Slot::showApps, [] { return shared(); });
    AutoCompleteSources::registerApplicationNames([] { return shared()->namesOfAllApps(); });
    shared(); // the preload starts now, not with the first search
}

void ShowAppsCommandDataSource::search(const SearchQuery& query, SearchDataSourceDelegate& handler)
{
    // Without a location that has at least one URL, nothing is supplied, not even an empty batch.
    const auto& location = query.whereLocation();
    if (!location || location->locationURLs().empty())
        return;
    const QueryContainer& parsed = query.parsed();
    if (parsed.findCommand<KnownDirectoriesCommand>())
        return;
    const auto command = parsed.findCommand<ShowAppsCommand>();
    if (!command) {
        // The last apps search's finds that the preload does not hold, so no application comes twice.
        auto all = contentsOfAppsFolders.value();
        // Seeded with the preloaded paths; insert().second is true just for a path not yet
        // present. With /a and /b preloaded and /b and /c found last, the batch is /a, /b, /c.
        std::set<std::string> paths;
        for (const auto& result : all)
            paths.insert(result.path);
        for (auto& result : lastSearchResults.value())
            if (paths.insert(result.path).second)
                all.push_back(std::move(result));
        handler.supplySearchResults(std::move(all), *this);
        return;
    }

    // An apps search empties the remembered finds before it lists, while a games search leaves
    // them as they are.
    const bool apps = command->category == ShowAppsCommand::Category::apps;
    if (apps)
        lastSearchResults.access([](auto& last) { last.clear(); });
    // Name words joined to the command by "or" do not narrow the list.
    const bool everyName = parsed.isORCommandSearch() || parsed.booleanExprUsesCommandOr();
    const bool diacritics = parsed.wantsDiacriticInsensitiveSearch();
    const auto named = [&](const DesktopApplication& app) {
        const auto& matcher = query.nameMatcher();
        return everyName || matcher.fsItemNameStringIncludesWordsFromQuery(app.path, diacritics) ||
               matcher.fsItemNameStringIncludesWordsFromQuery(app.name, diacritics);
    };
    std::vector<SearchResult> batch;
    std::vector<SearchResult> found;
    for (const auto& app : lister([&handler] { return handler.shouldStop(); })) {
        if ((!apps && !app.isGame()) || !named(app))
            continue;
        // Read after the category and name tests, so entries rejected there cost no attribute
        // lookup.
        auto result = applicationResult(app);
        if (!result)
            continue;
        // A games search also shows entries whose shouldShow is false. An apps search holds them
        // back from the batch but still records them in found, which is why the result is copied
        // here and moved below.
        if (!apps || app.shouldShow)
            batch.push_back(*result);
        if (apps)
            found.push_back(std::move(*result));
    }
    // Entries kept out of menus still come back in searches without the command.
    if (apps)
        appendResults(lastSearchResults, std::move(found));
    handler.supplySearchResults(std::move(batch), *this);
}

std::vector<std::string> ShowAppsCommandDataSource::namesOfAllApps() const
{
    std::set<std::string> names;
    for (const auto* list : {&contentsOfAppsFolders, &lastSearchResults})
        list->read([&](const auto& results) {
            // Keeps what follows the last slash. Without a slash, rfind gives npos and npos + 1
            // wraps to 0, so the whole path stays. The set merges names that occur in both lists.
            for (const auto& result : results)
                names.insert(result.path.substr(result.path.rfind('/') + 1));
        });
    return localizedSort({names.begin(), names.end()});
}

std::shared_ptr<Command> ShowAppsCommandFactory::create(const std::string& commandName, const CommandArgs&,
                                                        const CommandFlags&) const
{
    // Names must match exactly; any other gives null.
    if (commandName == "listGames")
        return std::make_shared<ShowAppsCommand>(ShowAppsCommand::Category::games);
    if (commandName == "listApps")
        return std::make_shared<ShowAppsCommand>(ShowAppsCommand::Category::apps);
    return nullptr;
}

} // namespace tarnivo
