#include "core/DefaultsStore.h"
#include "protocol/CollectingSearchDataSourceDelegate.h"
#include "query/FavoriteFolders.h"
#include "query/KnownDirectoriesCommand.h"
#include "query/SearchArgumentsCatalog.h"
#include "query/SearchQuery.h"
#include "tests/core/UtilsTestSupport.h"
#include "tests/platform_fs/TempTree.h"
#include "tests/query/QueryTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tarnivo {
namespace {

// Counts the batches too: every listed folder hands over one, empty or not.
struct BatchCounter : CollectingSearchDataSourceDelegate {
    BatchCounter() : CollectingSearchDataSourceDelegate(false, [] { return false; }) {}
    void supplySearchResults(std::vector<SearchResult> results, const SearchDataSource& from) override
    {
        ++batches;
        CollectingSearchDataSourceDelegate::supplySearchResults(std::move(results), from);
    }
    int batches = 0;
};

// A favourite named "downloads" for a folder with a hidden file, a hidden folder, a subfolder and an
// application bundle, in the standard store the query language reads.
class KnownDirectories : public ::testing::Test {
  protected:
    void SetUp() override
    {
        tree.file("Downloads/report.txt", "x");
        tree.file("Downloads/.DS_Store");
        tree.file("Downloads/.git/config");
        tree.file("Downloads/old/report-2.txt");
        tree.file("Downloads/Tool.app/Contents/Info.plist");
        DefaultsStore::standard().set(FavoriteFolders::defaultsKey,
                                      {{"downloads", tree.path("Downloads") + "/"}, {"gone", tree.path("gone")}});
    }
    void TearDown() override { DefaultsStore::standard().removeObject(FavoriteFolders::defaultsKey); }

    // The names the query's own listing reports, in order, and how many batches it handed over.
    std::pair<std::vector<std::string>, int> listing(const std::string& text)
    {
        const SearchQuery query(text);
        BatchCounter handler;
        const auto command = query.parsed().findCommand<KnownDirectoriesCommand>();
        if (!command)
            return {{}, -1};
        for (const auto& source : command->suppliedDataSources())
            source->search(query, handler);
        std::vector<std::string> names;
        for (const auto& result : handler.results()) {
            EXPECT_TRUE(result.ignoreSearchLocation);
            EXPECT_FALSE(result.checkToSeeIfItExists);
            names.push_back(result.path.substr(tree.path("Downloads").size() + 1));
        }
        return {names, handler.batches};
    }

    // Settings of its own: other test programs of the run write the run's settings file meanwhile.
    test::ScopedXdg xdg;
    testing::TempTree tree;
};

TEST_F(KnownDirectories, ListsTopLevelAloneAndTheTreeWithWordsOrCommands)
{
    const std::vector<std::string> top = {"Tool.app", "old", "report.txt"};
    const std::vector<std::string> whole = {"Tool.app",          "old", "report.txt", "Tool.app/Contents",
                                            "old/report-2.txt", "Tool.app/Contents/Info.plist"};
    struct Case {
        std::string query;
        std::vector<std::string> names; // each folder's entries sorted, folders breadth first
        int batches;
    };
    const std::vector<Case> cases = {
        {": Downloads", top, 1}, // the name compared in lower case
        {"report : downloads", whole, 4},
        {": downloads smaller than 2mb", whole, 4},
        {"report : shallow downloads", top, 1},
        {": gone", {}, 1}, // a favourite whose folder is gone: one empty batch
    };
    for (const auto& c : cases) {
        auto [names, batches] = listing(c.query);
        // Within a folder the listing order is the file system's.
        auto sortedPerLevel = [](std::vector<std::string> v) {
            std::stable_sort(v.begin(), v.end(), [](const auto& a, const auto& b) {
                return std::count(a.begin(), a.end(), '/') < std::count(b.begin(), b.end(), '/');
            });
            for (auto first = v.begin(); first != v.end();) {
                auto depth = std::count(first->begin(), first->end(), '/');
                auto last = std::find_if(first, v.end(), [&](const auto& s) {
                    return std::count(s.begin(), s.end(), '/') != depth;
                });
                std::sort(first, last);
                first = last;
            }
            return v;
        };
        EXPECT_EQ(sortedPerLevel(names), sortedPerLevel(c.names)) << c.query;
        EXPECT_EQ(batches, c.batches) << c.query;
    }
}

TEST_F(KnownDirectories, CommandFormsFactoryAndVariable)
{
    const SearchQuery query(": shallow downloads");
    const auto command = query.parsed().findCommand<KnownDirectoriesCommand>();
    ASSERT_TRUE(command);
    EXPECT_TRUE(command->shallow());
    EXPECT_EQ(command->commandToString(), "shallow downloads");
    EXPECT_EQ(command->commandExample(), "shallow downloads");
    // Written anew (as adding a criterion does), the query keeps its folder; a folder no favourite names
    // has no text form.
    const auto added = SearchArgumentsCatalog::toggledQuery("report : downloads", ": exact");
    ASSERT_TRUE(added);
    EXPECT_EQ(added->query, "report : downloads exact");
    EXPECT_EQ(KnownDirectoriesCommand("/elsewhere", false).commandToString(), "");
    EXPECT_TRUE(command->commandStopsWordBasedSearches());
    EXPECT_FALSE(query.parsed().querySearchArguments().checkPathForResults);
    EXPECT_EQ(command->suppliedDataSources().front()->dataSourceLocations(query),
              std::vector<std::string>{tree.path("Downloads") + "/"});

    // A word that names no favourite makes no command.
    EXPECT_FALSE(SearchQuery(": music").parsed().findCommand<KnownDirectoriesCommand>());
    KnownDirectoriesFactory factory;
    EXPECT_FALSE(factory.create("remembered", {}, {}));
    EXPECT_FALSE(factory.create("remembered", {std::any(42)}, {}));
    EXPECT_FALSE(factory.create("other", {std::any(std::string("/x"))}, {}));

    // A copy keeps the folder and the depth but lists with a source of its own.
    const auto copy = std::dynamic_pointer_cast<KnownDirectoriesCommand>(command->copy());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->directory(), command->directory());
    EXPECT_TRUE(copy->shallow());
    EXPECT_NE(copy->suppliedDataSources().front(), command->suppliedDataSources().front());
    EXPECT_TRUE(copy->isReplaceableWith(*command));

    // The editor row writes the fields; empty text clears the folder.
    auto row = std::dynamic_pointer_cast<CommandRow>(copy->commandRowEditorView());
    ASSERT_TRUE(row);
    row->setValue(2, RowValue{std::int64_t{0}});
    row->setValue(1, RowValue{std::string()});
    EXPECT_FALSE(copy->shallow());
    EXPECT_EQ(copy->directory(), std::nullopt);
    BatchCounter handler;
    copy->suppliedDataSources().front()->search(query, handler); // the query's own command still lists
    EXPECT_EQ(handler.batches, 1);

    const auto typed = SentenceWords("dow");
    EXPECT_EQ(KnownDirectoriesFactory::autoCompletor(typed), "downloads");
    EXPECT_EQ(KnownDirectoriesFactory::autoCompletor(SentenceWords("sha")), "shallow");
}

} // namespace
} // namespace tarnivo
