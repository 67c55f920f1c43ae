#include "caches/search/ContentIndexSearch.h"
#include "tests/caches_index/CacheBuildTestSupport.h"
#include "tests/query/QueryTestSupport.h"

#include "content/client/ScrivletXPC.h"
#include "content/search/ContentSearchCommand.h"
#include "core/StringUtils.h"
#include "protocol/CollectingSearchDataSourceDelegate.h"
#include "protocol/SearchEngineRegistry.h"
#include "query/CacheVC_IndexInterface.h"
#include "query/LanguageParse.h"
#include "query/SearchQuery.h"
#include "search/SearchManager.h"
#include "search/SearchManagerDelegate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <set>
#include <thread>

namespace tarnivo {
namespace {

using Mode = ContentIndex::ContentIndexMode;

// Two caches: "t" (text) holding report.txt ("budget"), plan.txt ("budgetary"), notes/report.md
// ("other"); "n" (names only) holding report.log.
struct EngineFixture {
    test::ScriptedCacheServices services;
    test::TempFolder temp;
    std::filesystem::path textTarget = temp.path / "t";
    std::filesystem::path namesTarget = temp.path / "n";
    std::shared_ptr<ContentIndex> text, names;
    DefaultsStore commandDefaults{""};
    ContentSearchTypeSettings settings{commandDefaults};
    std::shared_ptr<ScrivletXPC> extraction = std::make_shared<ScrivletXPC>();
    std::vector<std::shared_ptr<ContentIndex>> list;

    EngineFixture()
    {
        test::writeFile(textTarget / "report.txt");
        test::writeFile(textTarget / "plan.txt");
        test::writeFile(textTarget / "notes/report.md");
        test::writeFile(namesTarget / "report.log");
        services.words = {{"report.txt", {{"budget", 1}}}, {"plan.txt", {{"budgetary", 3}}}, {"report.md", {{"other", 1}}}};
        text = std::make_shared<ContentIndex>(services, temp.path / "t.tncachedb", textTarget);
        names = std::make_shared<ContentIndex>(services, temp.path / "n.tncachedb", namesTarget);
        text->build({textTarget}, false, Mode::textDocuments);
        names->build({namesTarget}, false, Mode::off);
        services.loop.loop->runUntilIdle();
        services.defaults.set("diskCatalogCaching", true);
        services.defaults.set("updateCachesEvery", std::int64_t(800)); // no refreshes from searches
        list = {names, text};
    }

    // "<name words> : words" where "words" is a content command for `content` (absent: no command).
    SearchQuery query(const std::string& nameWords, std::optional<std::string> content = std::nullopt,
                      bool wholeWord = false)
    {
        auto command = std::make_shared<ContentSearchCommand>(settings, extraction);
        command->wordsToSearchForString = content.value_or("");
        command->wholeWord = wholeWord;
        return SearchQuery(content ? nameWords + " : words" : nameWords, std::nullopt, false,
                           testing::tokenCommandsContext({{"words", command}}, &commandDefaults));
    }

    std::shared_ptr<ContentIndexSearch> engine()
    {
        return std::make_shared<ContentIndexSearch>(
            services, [this](const std::optional<SearchLocation>&) { return list; });
    }

    // The found paths below the temporary folder, with "*" after content matches.
    std::vector<std::string> found(const SearchQuery& q, ContentIndexSearch* use = nullptr)
    {
        auto own = engine();
        CollectingSearchDataSourceDelegate delegate(false, [] { return false; });
        (use ? *use : *own).search(q, delegate);
        std::vector<std::string> paths;
        for (const auto& r : delegate.results()) {
            EXPECT_EQ(r.searchResultSuppliedBy, SearchResultSupplier::CompactContentIndex);
            EXPECT_EQ(r.tryCollectSummaryLines, r.searchResultMatchUsingContent);
            paths.push_back(std::filesystem::path(r.path).lexically_relative(temp.path).string() +
                            (r.searchResultMatchUsingContent ? "*" : ""));
        }
        services.loop.loop->runUntilIdle();
        return paths;
    }
};

TEST(ContentIndexSearchTest, FindsNamesInEveryCacheOfTheLocationAndNothingWhileCachingIsOff)
{
    EngineFixture f;
    auto paths = f.found(f.query("report"));
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{"n/report.log", "t/notes/report.md", "t/report.txt"}));

    f.services.defaults.set("diskCatalogCaching", false);
    EXPECT_TRUE(f.found(f.query("report", "budget")).empty());
    EXPECT_TRUE(f.services.activities->items().empty());
}

TEST(ContentIndexSearchTest, ContentPassesReportWholeWordHitsFirstAndEachDocumentOnce)
{
    EngineFixture f;
    // No name words: only the content search, over the text cache alone.
    EXPECT_EQ(f.found(f.query("", "budget")), (std::vector<std::string>{"t/report.txt*", "t/plan.txt*"}));
    EXPECT_EQ(f.found(f.query("", "budget", true)), (std::vector<std::string>{"t/report.txt*"}));
    EXPECT_EQ(f.found(f.query("", "BUDGETARY")), (std::vector<std::string>{"t/plan.txt*"}));
    // Name words apply to the paths of content hits too.
    auto both = f.found(f.query("report", "budget"));
    std::sort(both.begin(), both.end());
    EXPECT_EQ(both, (std::vector<std::string>{"n/report.log", "t/notes/report.md", "t/report.txt", "t/report.txt*"}));
    EXPECT_TRUE(f.services.activities->items().empty()); // "Searching Caches" came and went
}

TEST(ContentIndexSearchTest, APartialSearchAfterARebuildFindsTheNewWords)
{
    EngineFixture f;
    auto sortedFound = [&f] {
        auto paths = f.found(f.query("", "udge"));
        std::sort(paths.begin(), paths.end());
        return paths;
    };
    EXPECT_EQ(sortedFound(), (std::vector<std::string>{"t/plan.txt*", "t/report.txt*"}));
    std::filesystem::remove(f.textTarget / "plan.txt");
    test::writeFile(f.textTarget / "draft.txt");
    f.services.words["draft.txt"] = {{"nudge", 1}};
    f.text->build({f.textTarget}, false, Mode::textDocuments);
    f.services.loop.loop->runUntilIdle();
    EXPECT_EQ(sortedFound(), (std::vector<std::string>{"t/draft.txt*", "t/report.txt*"}));
}

TEST(ContentIndexSearchTest, AnOfflineTargetStillAnswers)
{
    EngineFixture f;
    std::filesystem::remove_all(f.textTarget);
    auto paths = f.found(f.query("report", "other"));
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{"n/report.log", "t/notes/report.md", "t/notes/report.md*", "t/report.txt"}));
}

TEST(ContentIndexSearchTest, AStoppedEngineFindsNothingMore)
{
    EngineFixture f;
    auto engine = f.engine();
    engine->searchShouldStop();
    EXPECT_TRUE(f.found(f.query("report", "budget"), engine.get()).empty());
    EXPECT_FALSE(f.text->isOpen());

    // A cache that cannot be opened ends the name search; the content search still runs.
    auto broken = std::make_shared<ContentIndex>(f.services, f.temp.path / "b.tncachedb", f.temp.path / "b");
    std::filesystem::remove(f.temp.path / "b.tncachedb");
    std::filesystem::create_directory(f.temp.path / "b.tncachedb"); // no file can be opened there
    f.list = {broken, f.text};
    EXPECT_EQ(f.found(f.query("report", "budget")), (std::vector<std::string>{"t/report.txt*"}));
}

TEST(ContentIndexSearchTest, TheRegisteredEngineReadsTheCachesOfTheQueryLocation)
{
    EngineFixture f;
    ContentIndexEngines::registerAll(f.services, [&] { return f.list; });
    auto engine = SearchEngineRegistry::makeEngines().fileSystemSearchDataSources.at(0);
    SearchEngineRegistry::registerEngine(SearchEngineRegistry::Slot::contentIndex, {});
    EXPECT_EQ(engine->type(), SearchResultSupplier::CompactContentIndex);
    EXPECT_EQ(engine->debugDescription(), "CompactContentIndexSearch");

    struct Case {
        std::optional<SearchLocation> location;
        std::vector<std::string> caches;
    } cases[] = {
        {std::nullopt, {}},
        {SearchLocation::fromURLs({f.temp.path.string()}, "all"), {"n", "t"}},
        {SearchLocation::fromURLs({f.textTarget.string()}, "t"), {"t"}},
        {SearchLocation::fromURLs({f.temp.path.string() + "/tt"}, "tt"), {}}, // whole components
        // An offline target's cache comes first, then the caches inside the folders.
        {SearchLocation({SearchTarget::offline(f.names->locationView(), true), SearchTarget::url(f.textTarget.string())},
                        "both"),
         {"n", "t"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> names;
        for (const auto& cache : ContentIndex::cachesForLocation(c.location, f.list))
            names.push_back(cache->displayName);
        EXPECT_EQ(names, c.caches) << (c.location ? c.location->locationName() : "none");
    }
    EXPECT_EQ(f.names->locationView()->id(), f.names->id);
    EXPECT_EQ(f.names->locationView()->targetPath(), f.namesTarget.string());
}

TEST(ContentIndexSearchTest, ASearchDuringABuildOfTheSameCacheFindsOnlyWhatIsThere)
{
    // 1,500 documents in 30 folders, each holding "every" and a word of its own.
    EngineFixture f;
    const auto target = f.temp.path / "big";
    std::set<std::string> files;
    for (int n = 0; n < 1500; ++n) {
        const auto name = "d" + std::to_string(n / 50) + "/f" + std::to_string(n) + ".txt";
        test::writeFile(target / name);
        files.insert(name);
        f.services.words["f" + std::to_string(n) + ".txt"] = {{"every", 1}, {"w" + std::to_string(n), 1}};
    }
    auto cache = std::make_shared<ContentIndex>(f.services, f.temp.path / "big.tncachedb", target);
    f.list = {cache};

    // Names with "f1" and content with "every", over and over while the first build runs on a thread of
    // its own: every hit is a stored item of the tree, a content hit a file, once per search.
    std::atomic<bool> built = false;
    std::thread build([&] {
        cache->build({target}, false, Mode::textDocuments);
        built = true;
    });
    int searches = 0;
    std::size_t lastContentHits = 0;
    const auto searchOnce = [&] {
        std::map<std::string, int> content;
        for (const auto& path : f.found(f.query("f1", "every"))) {
            const bool byContent = path.ends_with('*');
            const auto name = std::filesystem::path(path.substr(0, path.size() - byContent))
                                  .lexically_relative("big").string();
            EXPECT_TRUE(files.contains(name) || (!byContent && name.starts_with("d"))) << path;
            if (byContent)
                ++content[name];
            else
                EXPECT_NE(name.find("f1"), std::string::npos) << path;
        }
        for (const auto& [name, times] : content)
            EXPECT_EQ(times, 1) << name;
        lastContentHits = content.size();
        ++searches;
    };
    while (!built)
        searchOnce();
    build.join();
    f.services.loop.loop->runUntilIdle();
    searchOnce();
    // The name words hold for content hits too, on their whole path: f1, f10...f19, f100...f199,
    // f1000...f1499, or every file where the temporary folder's random name holds "f1".
    std::string tempPath = f.temp.path.string();
    std::transform(tempPath.begin(), tempPath.end(), tempPath.begin(), asciiLowered);
    EXPECT_EQ(lastContentHits, tempPath.find("f1") == std::string::npos ? 611u : 1500u)
        << "after " << searches << " searches";
    EXPECT_TRUE(f.services.alerts.empty());
}

// Tells the test when the manager is done.
struct Owner : SearchManagerDelegate {
    std::vector<std::string> paths;
    bool finished = false;
    void searchManagerIsBeginingSearches(const SearchQuery&) override {}
    void searchManagerFoundItems(std::vector<SearchResult> items, const SearchQuery&) override
    {
        for (const auto& item : items)
            paths.push_back(std::filesystem::path(item.path).filename().string());
    }
    void searchManagerHasFinishedAllSearches(const SearchQuery&) override { finished = true; }
    void searchManagerProgress(const SearchManagerProgress&) override {}
    void searchingInsideFile(const std::string&, bool, float) override {}
    void searchInvalidQuery() override {}
};

TEST(ContentIndexSearchTest, ResultsReachTheSearchManager)
{
    EngineFixture f;
    struct Case {
        std::string nameWords, content;
        std::vector<std::string> found;
    } cases[] = {
        // The content command keeps the content hit; name hits whose files lack the word go, and the
        // name hit of report.txt is the same file.
        {"report", "budget", {"report.txt"}},
        // Content words alone: every document that holds them.
        {"", "budget", {"plan.txt", "report.txt"}},
        // The cache reports notes/report.md, whose path holds "notes", but name words are names: what
        // is shown is what the name of the item holds, as for every other engine's results.
        {"notes", "other", {}},
        {"report", "other", {"report.md"}},
    };
    // The engine itself tests name words on the whole path: the folder's name hit and the document.
    EXPECT_EQ(f.found(f.query("notes", "other")), (std::vector<std::string>{"t/notes", "t/notes/report.md*"}));
    for (const auto& c : cases) {
        auto owner = std::make_shared<Owner>();
        SearchManager::Environment environment;
        environment.engines = SearchEngines{{}, {f.engine()}};
        environment.defaults = &f.commandDefaults;
        environment.clock = f.services.clock;
        auto manager = SearchManager::create(f.query(c.nameWords, c.content), false, owner, environment);
        manager->search();
        ASSERT_TRUE(f.services.loop.loop->runUntil([&] { return owner->finished; }, std::chrono::minutes(1)));
        std::sort(owner->paths.begin(), owner->paths.end());
        EXPECT_EQ(owner->paths, c.found) << c.nameWords;
    }
}

} // namespace
} // namespace tarnivo
