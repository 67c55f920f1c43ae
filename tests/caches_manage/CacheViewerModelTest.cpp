#include "caches/manage/CacheViewerModel.h"

#include <gtest/gtest.h>

#include "caches/index/ContentIndex.h"
#include "tests/caches_index/CacheBuildTestSupport.h"
#include "tests/core/ScopedLocale.h"

namespace tarnivo {
namespace {

using Mode = CacheViewerSearchMode;
using Kind = CacheViewerDisplayKind;

// A built cache of a folder whose files are `names`, each holding the words given for it.
struct ViewerFixture : ::testing::Test {
    test::ScopedLocale english{"en_US"};
    test::ScriptedCacheServices services;
    test::TempFolder temp;
    int loadingMarks = 0, loadingEnds = 0;

    std::shared_ptr<ContentIndex> buildCache(const std::string& name, const std::vector<std::string>& files)
    {
        return test::builtTextCache(services, temp.path, name, files);
    }
    template <typename Model> void count(Model& model)
    {
        model.setLoading = [this](bool on) { on ? ++loadingMarks : ++loadingEnds; };
    }
    bool settle(const std::function<bool()>& done) { return services.loop.loop->runUntil(done); }
};

TEST(CacheSectionGroups, KeysAndOrder)
{
    const struct {
        const char* entry;
        const char* key;
    } cases[] = {{"9lives", "#"}, {"_tmp", "#"}, {"-x", "#"}, {".hidden", "."}, {"$HOME", "$"}, {"apple", "A"},
                 {"Apple", "A"},  {"\u00e9clair", "\u00c9"}, {"\u00dfe", "SS"}, {"", "#"}, {"\u00bfqu\u00e9", "#"}};
    for (const auto& c : cases)
        EXPECT_EQ(CacheSectionModel::groupingKey(c.entry), c.key) << c.entry;
    const auto groups = CacheSectionModel::makeGroups({"apple", "Zebra", "Apple", "9lives", "zoo"});
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0], (EntryGroup{"#", {"9lives"}}));
    EXPECT_EQ(groups[1], (EntryGroup{"A", {"Apple", "apple"}})); // code-point order within a group
    EXPECT_EQ(groups[2], (EntryGroup{"Z", {"Zebra", "zoo"}}));
    EXPECT_EQ(FSPathItem{"/Volumes"}.displayPath(), "");
    EXPECT_EQ(FSPathItem{"/VolumesData/a"}.displayPath(), "Data/a");
}

TEST_F(ViewerFixture, NamesLoadOnceFilterByTextAndModeAndListTheirPaths)
{
    auto cache = buildCache("t", {"abc", "Abacus", "cab", "sub/abc"});
    auto model = FSItemsSectionModel::create();
    count(*model);
    model->applyFilter("ab", Mode::startsWith); // nothing loaded: nothing to filter, no work started
    EXPECT_TRUE(model->filtered().empty());
    EXPECT_EQ(loadingMarks, 0);

    model->load(cache);
    ASSERT_TRUE(settle([&] { return !model->entries().empty() && loadingEnds == loadingMarks; }));
    // Equal names listed once; the filter typed before the list came applies to it.
    EXPECT_EQ(model->entries(), (std::vector<std::string>{"Abacus", "abc", "cab", "sub"}));
    ASSERT_TRUE(settle([&] { return model->filtered().size() == 2; }));
    EXPECT_EQ(model->filtered(), (std::vector<std::string>{"Abacus", "abc"}));

    model->applyFilter("  AB \n", Mode::includes);
    ASSERT_TRUE(settle([&] { return model->filtered().size() == 3 && loadingEnds == loadingMarks; }));
    EXPECT_EQ(model->filtered(), (std::vector<std::string>{"Abacus", "abc", "cab"}));
    const int marks = loadingMarks;
    model->applyFilter("  ", Mode::includes); // blank: the whole list at once, no work
    EXPECT_EQ(model->filtered(), model->entries());
    EXPECT_EQ(model->grouped(), CacheSectionModel::makeGroups(model->entries()));
    EXPECT_EQ(loadingMarks, marks);

    // The paths of a name; a newer selection wins over an older answer.
    model->setSelected("abc");
    model->loadPaths(cache);
    model->setSelected("cab");
    model->loadPaths(cache);
    ASSERT_TRUE(settle([&] { return loadingEnds == loadingMarks; }));
    ASSERT_EQ(model->paths().size(), 1u);
    EXPECT_EQ(model->paths()[0].path, (temp.path / "t" / "cab").string());
    model->setSelected("abc");
    model->loadPaths(cache);
    ASSERT_TRUE(settle([&] { return model->paths().size() == 2; }));
    EXPECT_FALSE(model->paths()[0].isDirectory);

    // Loaded once: a rebuilt cache shows what was loaded until another cache is chosen in between.
    test::writeFile(temp.path / "t" / "new");
    cache->build({temp.path / "t"}, false, ContentIndex::ContentIndexMode::textDocuments);
    model->load(cache);
    EXPECT_EQ(model->entries().size(), 4u);
    model->load(nullptr);
    EXPECT_TRUE(model->entries().empty());
    EXPECT_TRUE(model->filtered().empty());
    model->load(cache);
    ASSERT_TRUE(settle([&] { return model->entries().size() == 5; }));
}

TEST_F(ViewerFixture, AnUnreadableCacheListsNothing)
{
    auto cache = std::make_shared<ContentIndex>(services, temp.path / "garbage.tncachedb", temp.path);
    test::writeFile(temp.path / "garbage.tncachedb", "not a cache at all");
    auto model = WordsSectionModel::create();
    count(*model);
    model->load(cache);
    ASSERT_TRUE(settle([&] { return loadingMarks == 1 && loadingEnds == 1; }));
    EXPECT_TRUE(model->entries().empty());
    model->setSelected("x");
    model->loadPaths(cache);
    ASSERT_TRUE(settle([&] { return loadingEnds == 2; }));
    EXPECT_TRUE(model->paths().empty());
}

// A load that ends after another cache was chosen is dropped: a large cache's words never show under the
// name of the small cache (or of none) chosen while they were read.
TEST_F(ViewerFixture, OnlyTheChosenCachesLoadIsShown)
{
    Scrivlet::WordCounts many;
    for (int i = 0; i < 20000; ++i)
        many["w" + std::to_string(100000 + i)] = 1;
    services.words["big.txt"] = many;
    services.words["small.txt"] = {{"quarterly", 1}, {"figures", 1}};
    auto big = buildCache("Big", {"big.txt"});
    auto small = buildCache("Small", {"small.txt"});
    auto model = WordsSectionModel::create();
    count(*model);

    model->load(big);
    model->load(nullptr); // no cache chosen any more: the big cache's answer has nothing to show
    ASSERT_TRUE(settle([&] { return loadingMarks == 1 && loadingEnds == 1; }));
    EXPECT_TRUE(model->entries().empty());

    for (int round = 0; round < 3; ++round) {
        model->load(big);
        model->load(small);
        ASSERT_TRUE(settle([&] { return loadingEnds == loadingMarks; }));
        EXPECT_EQ(model->entries(), (std::vector<std::string>{"figures", "quarterly"})) << round;
        model->load(nullptr);
    }
}

TEST_F(ViewerFixture, TheViewerGroupsLongListsCountsWhatIsShownAndFollowsTheChosenCache)
{
    std::vector<std::string> files;
    Scrivlet::WordCounts many;
    for (int i = 0; i <= 10000; ++i)
        many["w" + std::to_string(100000 + i)] = 1;
    services.words["big.txt"] = many;
    services.words["small.txt"] = {{"quarterly", 1}, {"figures", 1}};
    auto big = buildCache("Big", {"big.txt"});
    auto small = buildCache("Small", {"small.txt"});
    ContentIndexManager::IndexList caches{big, small};
    auto viewer = CacheViewerModel::create([&] { return caches; });
    viewer->appeared();
    EXPECT_EQ(viewer->selectedCache(), big);
    ASSERT_TRUE(settle([&] { return !viewer->isLoading() && !viewer->shownSection().entries().empty(); }));
    EXPECT_EQ(viewer->statusText(), "Shown: 1 of 1 \u2022 Paths: 0"); // "big.txt"

    viewer->setDisplayKind(Kind::words);
    ASSERT_TRUE(settle([&] { return !viewer->isLoading() && viewer->shownSection().entries().size() == 10001; }));
    EXPECT_TRUE(viewer->isGrouped()); // more than 10,000 words: in closed groups
    EXPECT_EQ(viewer->visibleCount(), 0u);
    viewer->setGroupExpanded("W", true);
    EXPECT_EQ(viewer->statusText(), "Shown: 10,001 of 10,001 \u2022 Paths: 0");

    // Typing alone filters nothing; Return does.
    viewer->commitSearchText("w10000");
    ASSERT_TRUE(settle([&] { return !viewer->isLoading() && viewer->shownSection().filtered().size() == 10; }));
    EXPECT_FALSE(viewer->isGrouped());
    viewer->listSelected("w100001");
    ASSERT_TRUE(settle([&] { return viewer->shownSection().paths().size() == 1; }));
    EXPECT_EQ(viewer->statusText(), "Shown: 10 of 10,001 \u2022 Paths: 1");
    viewer->commitSearchText("w100002"); // the selected word drops out: its paths go
    ASSERT_TRUE(settle([&] { return !viewer->isLoading() && !viewer->shownSection().selected(); }));
    EXPECT_TRUE(viewer->shownSection().paths().empty());

    // The chosen cache removed: the first one left is shown, nothing selected.
    caches = {small};
    viewer->refreshCaches();
    EXPECT_EQ(viewer->selectedCache(), small);
    viewer->commitSearchText("");
    ASSERT_TRUE(settle([&] { return !viewer->isLoading() && viewer->shownSection().entries().size() == 2; }));
    caches.clear();
    viewer->refreshCaches();
    EXPECT_EQ(viewer->selectedCacheID(), std::nullopt);
    EXPECT_EQ(viewer->statusText(), "Shown: 0 of 0 \u2022 Paths: 0");

    viewer->setLoading(true);
    viewer->setLoading(true);
    viewer->setLoading(false);
    EXPECT_TRUE(viewer->isLoading());
    viewer->setLoading(false);
    viewer->setLoading(false);
    EXPECT_FALSE(viewer->isLoading());
}

} // namespace
} // namespace tarnivo
