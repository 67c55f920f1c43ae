/*
 * Builds a catalogue of media files from a temporary folder and checks what it then lists, counts
 * and stores. Most tests create files, add the folder, wait until the manager's count of finished
 * builds has gone up, and then query by id or by position. The fixture's clock and defaults store
 * are handed to each manager it makes, so a second manager sees what the first one saved. The
 * tests for recent items skip the build and call the calculation directly with a list of files.
 */
#include <gtest/gtest.h>

#include <map>

#include "tests/core/UtilsTestSupport.h"
#include "tests/network_media/MediaCatalogTestSupport.h"

namespace tarnivo {
namespace {

std::vector<std::string> names(const std::vector<std::filesystem::path>& urls)
{
    std::vector<std::string> list;
    for (const auto& url : urls)
        list.push_back(url.filename());
    return list;
}

std::vector<std::string> titles(const std::vector<MediaItemCanBeXML>& items)
{
    std::vector<std::string> list;
    for (const auto& item : items)
        list.push_back(title(item));
    return list;
}

// Member order matters: manager is initialised by make(), which reads run.clock and takes the
// address of defaults, so both must be declared above it. They are also destroyed after it.
struct MediaSources : ::testing::Test {
    test::ScopedRunLoop run;
    test::TempFolder folder;
    DefaultsStore defaults{""};
    std::shared_ptr<MediaSourcesManager> manager = make();
    MediaServerEnvironment ev{"192.168.1.20", 50001};

    // Each call gives a separate manager over the same defaults store, which is how a test
    // imitates a restart.
    std::shared_ptr<MediaSourcesManager> make()
    {
        MediaSourcesManager::Environment environment;
        environment.defaults = &defaults;
        environment.clock = run.clock;
        return MediaSourcesManager::make(environment);
    }
    // Adds the folder and waits for the build that follows.
    void addAndBuild(const std::filesystem::path& source)
    {
        // Read before add(), so that a build which finishes quickly is still counted.
        // waitForBuilds takes a total, not a number of further builds.
        const auto before = manager->buildProgress().buildsFinished;
        manager->add({source});
        ASSERT_TRUE(test::waitForBuilds(*manager, before + 1));
    }
};

TEST_F(MediaSources, IndexFoldersByFirstCharacterWithTheLeadingTheSkipped)
{
    for (const char* name : {"Alien.mp4", "alpha.mov", "The Birds.mkv", "2001.mp4", "_x.avi"})
        test::touch(folder.path / name);
    addAndBuild(folder.path);
    // Digits and the underscore share the "#@!" folder, and upper and lower case share one letter.
    // The position in this list is the number that itemsStartingWith takes.
    EXPECT_EQ(manager->indexFoldersForDisplay(), (std::vector<std::string>{"#@!", "A", "T"}));
    const auto sorted = [&](std::size_t n) {
        auto list = names(manager->itemsStartingWith(n));
        // The order inside a folder is not checked here, so the names are put into byte order
        // first. Capitals come before small letters there, hence "The Birds.mkv" before "bolt.mp4"
        // further down.
        std::sort(list.begin(), list.end());
        return list;
    };
    EXPECT_EQ(sorted(0), (std::vector<std::string>{"2001.mp4", "_x.avi"}));
    EXPECT_EQ(sorted(1), (std::vector<std::string>{"Alien.mp4", "alpha.mov"}));
    EXPECT_EQ(sorted(2), (std::vector<std::string>{"The Birds.mkv"}));

    test::touch(folder.path / "bolt.mp4");
    test::touch(folder.path / "\u00c9clair.mp4");
    test::touch(folder.path / "eclair.mp4");
    test::touch(folder.path / "<tag>.mp4");
    // start() brings a second build, which picks up the four new files. The total to wait for is 2
    // because addAndBuild already used up the first.
    manager->start();
    ASSERT_TRUE(test::waitForBuilds(*manager, 2));
    // "<" gets a folder of its own instead of joining "#@!", and the accented letter is not folded
    // into E but stands last.
    EXPECT_EQ(manager->indexFoldersForDisplay(),
              (std::vector<std::string>{"#@!", "<", "A", "B", "E", "T", "\u00c9"}));
    // Inserting "<" and "B" shifts the numbers: B is now 3, where T was 2 before. With a B folder
    // present, "The Birds.mkv" is listed there beside bolt.mp4, although T stays in the list.
    EXPECT_EQ(sorted(3), (std::vector<std::string>{"The Birds.mkv", "bolt.mp4"}));
    // A symbol title is escaped like every container title.
    const auto index = manager->processDefaultItem("index", ev);
    ASSERT_TRUE(index);
    EXPECT_EQ(titles(*index)[1], "&lt;");
}

TEST_F(MediaSources, CatalogueIdsAndTheirListings)
{
    for (const char* name : {"Alien.mp4", "2001.mp4"})
        test::touch(folder.path / name);
    addAndBuild(folder.path);
    // An id splits at colons into a kind and a number. With the folders "#@!" and "A", the numbers
    // 0 and 1 exist and 2 does not; "+1" reads as 1, a third part is ignored, and so is an empty
    // part before or after the kind. The kind itself is case-sensitive.
    struct Case {
        const char* id;
        // No value means the id is refused, while an empty list means it is known but has nothing
        // to show. "group:x" is the second kind here because no series were found.
        std::optional<std::vector<std::string>> titles;
    } cases[] = {
        {"index", std::vector<std::string>{"#@!", "A"}},
        {"index:", std::vector<std::string>{"#@!", "A"}},
        {":index", std::vector<std::string>{"#@!", "A"}},
        {"index:0", std::vector<std::string>{"2001.mp4"}},
        {"index:+1", std::vector<std::string>{"Alien.mp4"}},
        {"index:1:junk", std::vector<std::string>{"Alien.mp4"}},
        {"index:-1", std::nullopt},
        {"index:2", std::nullopt},
        {"index:x", std::nullopt},
        {"Index", std::nullopt},
        {"recent:anything", std::vector<std::string>{"2001.mp4", "Alien.mp4"}},
        {"group", std::vector<std::string>{}},
        {"group:0", std::vector<std::string>{}},
        {"group:x", std::vector<std::string>{}},
        {"i1", std::nullopt},
        {"", std::nullopt},
        {":", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const auto listed = manager->processDefaultItem(c.id, ev);
        // Must be fatal, since the lines below dereference both sides on the strength of this
        // match.
        ASSERT_EQ(listed.has_value(), c.titles.has_value());
        if (!listed)
            continue;
        auto got = titles(*listed);
        // Recent items are ordered by date, and the two files were created moments apart, so only
        // the set of names is compared.
        if (std::string_view(c.id).starts_with("recent"))
            std::sort(got.begin(), got.end());
        EXPECT_EQ(got, *c.titles);
    }
    const auto root = manager->defaultRootItems();
    EXPECT_EQ(titles(root), (std::vector<std::string>{" Index", " Recent", " Series"}));
    // Index counts its letter folders ("#@!" and "A"), whereas Recent counts files (the two
    // videos). Both happen to be 2.
    EXPECT_EQ(std::get<FolderItem>(root[0]).childCount, 2);
    EXPECT_EQ(std::get<FolderItem>(root[1]).childCount, 2);
}

TEST_F(MediaSources, RootCountsBeforeAndAfterAnEmptyBuild)
{
    // Gives the child counts in root order: Index, Recent, Series.
    const auto counts = [&] {
        std::vector<std::int64_t> list;
        for (const auto& item : manager->defaultRootItems())
            list.push_back(std::get<FolderItem>(item).childCount);
        return list;
    };
    EXPECT_EQ(counts(), (std::vector<std::int64_t>{0, 0, 0}));
    manager->start();
    ASSERT_TRUE(test::waitForBuilds(*manager, 1));
    // A build finishes even without any source folder. Afterwards Index reports one child although
    // there are no files, so its count tells an empty catalogue from one not yet built.
    EXPECT_EQ(counts(), (std::vector<std::int64_t>{1, 0, 0}));
}

TEST_F(MediaSources, SeriesGroupsAreListed)
{
    for (const char* name : {"Show.Name.S01E01.mkv", "Show.Name.S01E02.mkv", "Other.mkv"})
        test::touch(folder.path / name);
    addAndBuild(folder.path);
    const auto groups = manager->processDefaultItem("group", ev);
    ASSERT_TRUE(groups);
    // The series title is the part before the episode marker with dots turned into spaces.
    // Other.mkv has no marker and forms no group. The check is fatal because at(0) follows.
    ASSERT_EQ(titles(*groups), (std::vector<std::string>{"Show Name"}));
    EXPECT_EQ(std::get<FolderItem>(groups->at(0)).id, "group:0");
    EXPECT_EQ(std::get<FolderItem>(groups->at(0)).childCount, 2);
    const auto members = manager->processDefaultItem("group:0", ev);
    ASSERT_TRUE(members);
    EXPECT_EQ(titles(*members), (std::vector<std::string>{"Show.Name.S01E01.mkv", "Show.Name.S01E02.mkv"}));
    // A member's parent is the id of the group it was listed under, not that of a source folder.
    EXPECT_EQ(std::get<FileItem>(members->at(0)).parentID, "group:0");
}

TEST_F(MediaSources, RecentItemsByModificationAndUse)
{
    const auto now = run.clock->now();
    const auto days = [](int n) { return std::chrono::hours(24 * n); };
    // calculateRecentItems is static and needs only the clock here; neither defaults nor sources
    // of last-used dates are set, so modification dates alone decide.
    const auto build = [&](const std::vector<std::filesystem::path>& files) {
        MediaSourcesManager::Environment environment;
        environment.clock = run.clock;
        return MediaSourcesManager::calculateRecentItems(files, environment);
    };
    // Among five items, one modified 40 days ago is among the ten newest.
    std::vector<std::filesystem::path> few;
    for (int i = 0; i < 5; ++i) {
        few.push_back(test::touch(folder.path / "few" / ("f" + std::to_string(i))));
        // f0 is 40 days old and f4 is 44, so the expected list runs from newest to oldest.
        test::setModified(few.back(), now - days(40 + i));
    }
    EXPECT_EQ(names(build(few)), (std::vector<std::string>{"f0", "f1", "f2", "f3", "f4"}));

    // Thirty modified today are all recent; of older ones only the ten newest.
    std::vector<std::filesystem::path> many;
    for (int i = 0; i < 30; ++i)
        many.push_back(test::touch(folder.path / "many" / ("today" + std::to_string(i))));
    for (int i = 0; i < 30; ++i) {
        many.push_back(test::touch(folder.path / "many" / ("old" + std::to_string(i))));
        test::setModified(many.back(), now - days(100 + i));
    }
    // The ten newest of all sixty files are themselves from today, so they add no old file: 30 and
    // not 40.
    EXPECT_EQ(build(many).size(), 30u);

    // A used-today file counts, unless its modification date cannot be read.
    MediaSourcesManager::Environment environment;
    environment.clock = run.clock;
    environment.lastUsedDates = {[&](const std::filesystem::path&) { return std::optional(now); }};
    // This file is never created, so reading its modification date fails. It is left out even
    // though the source reports it as used just now.
    const auto gone = folder.path / "gone.mp4";
    EXPECT_EQ(MediaSourcesManager::calculateRecentItems({gone}, environment).size(), 0u);
    EXPECT_EQ(names(MediaSourcesManager::calculateRecentItems({many.back(), gone}, environment)),
              (std::vector<std::string>{"old29"}));
}

// The desktop's recent list and its metadata index may each know when a file was opened: either alone
// is enough, and where both know, the later date counts.
TEST_F(MediaSources, RecentItemsTakeTheLaterLastUsedDateOfAnySource)
{
    const auto now = run.clock->now();
    const auto hours = [](int n) { return std::chrono::hours(n); };
    // changed and old0 to old8 are the ten newest by modification; old9 to old12 are recent only if used.
    std::vector<std::filesystem::path> files{test::touch(folder.path / "changed")};
    // 48 hours lies between the two dates known for old10 (72 and 24) and also between those for
    // old11 (2 and 120), so the place of "changed" in the result shows which date was taken.
    test::setModified(files.back(), now - hours(48));
    for (int i = 0; i < 13; ++i) {
        files.push_back(test::touch(folder.path / ("old" + std::to_string(i))));
        test::setModified(files.back(), now - hours(24 * (100 + i)));
    }
    using Dates = std::map<std::string, Clock::Date>;
    // Taking the later date gives old12 1 hour, old11 2 hours and old10 24 hours, all ahead of
    // changed at 48. Taking only the first source would put old10 behind changed; taking only the
    // second would do so to old11.
    const Dates recentList{{"old11", now - hours(2)}, {"old10", now - hours(72)}};
    const Dates index{{"old12", now - hours(1)}, {"old11", now - hours(120)}, {"old10", now - hours(24)}};
    // The returned function keeps a reference to the map, so the map must outlive the environment.
    // A file that is not in the map yields no date, which leaves the decision to the other source
    // or to the modification date.
    const auto from = [](const Dates& dates) {
        return [&dates](const std::filesystem::path& file) -> std::optional<Clock::Date> {
            const auto found = dates.find(file.filename());
            return found == dates.end() ? std::nullopt : std::optional(found->second);
        };
    };
    MediaSourcesManager::Environment environment;
    environment.clock = run.clock;
    environment.lastUsedDates = {from(recentList), from(index)};
    // old9 is missing because it is the eleventh newest by modification and neither source has a
    // date for it.
    EXPECT_EQ(names(MediaSourcesManager::calculateRecentItems(files, environment)),
              (std::vector<std::string>{"old12", "old11", "old10", "changed", "old0", "old1", "old2", "old3",
                                        "old4", "old5", "old6", "old7", "old8"}));
}

TEST_F(MediaSources, SourceFoldersAreStoredAsPathsAndComeBackAsFolders)
{
    const auto a = folder.path / "a";
    std::filesystem::create_directories(a);
    manager->add({a, a});
    manager->add({a});
    // A folder given twice is kept once, both within one call and across calls.
    EXPECT_EQ(manager->folders(), (std::vector<std::filesystem::path>{a}));
    EXPECT_EQ(defaults.array(MediaSourcesManager::sourceFoldersKey), DefaultsValue::array({a.string()}));

    auto restarted = make();
    // Folders read back from the store gain a trailing slash. std::filesystem::path compares
    // element by element, so "a/" and "a" are unequal, and add and remove treat them as different
    // entries.
    EXPECT_EQ(restarted->folders(), (std::vector<std::filesystem::path>{a.string() + "/"}));
    restarted->add({a}); // without the slash: another URL
    EXPECT_EQ(restarted->folders().size(), 2u);
    restarted->remove({a.string() + "/"});
    EXPECT_EQ(restarted->folders(), (std::vector<std::filesystem::path>{a}));

    // One entry that is not a string voids the whole stored list, including the valid path beside
    // it.
    defaults.set(MediaSourcesManager::sourceFoldersKey, DefaultsValue::array({a.string(), 7}));
    EXPECT_TRUE(make()->folders().empty());
}

TEST_F(MediaSources, RootEntriesForSourcesAndWhatLiesInsideThem)
{
    const auto source = folder.path / "Tom & Jerry (1940)";
    test::touch(source / "one.mp4");
    test::touch(source / "sub" / "two.mp4");
    test::touch(folder.path / "outside.mp4");
    // The link lies inside the source but its target does not, which separates counting entries
    // from testing containment.
    std::filesystem::create_symlink(folder.path / "outside.mp4", source / "link.mp4");
    manager->add({source});
    const auto roots = manager->folderItems();
    ASSERT_EQ(roots.size(), 1u);
    const auto& root = std::get<FolderItem>(roots[0]);
    EXPECT_EQ(root.title, "Tom &amp; Jerry &#40;1940&#41;");
    EXPECT_EQ(root.parentID, "0");
    // Only files directly in the folder count, so sub and two.mp4 inside it do not.
    EXPECT_EQ(root.childCount, 2); // one.mp4 and the link
    EXPECT_EQ(manager->idToURL(root.id), source);

    EXPECT_TRUE(manager->isWithinSources(source / "one.mp4"));
    EXPECT_TRUE(manager->isWithinSources(source / "sub" / "two.mp4"));
    // Containment is judged on the resolved path: the link leads outside, and so does "..". The
    // last case shares the source's name as a text prefix, but it is a sibling folder, so whole
    // path elements have to match.
    EXPECT_FALSE(manager->isWithinSources(source / "link.mp4"));
    EXPECT_FALSE(manager->isWithinSources(source / ".." / "outside.mp4"));
    EXPECT_FALSE(manager->isWithinSources(folder.path / "Tom & Jerry (1940) 2" / "x"));
}

TEST_F(MediaSources, AChangeBelowTheTopLevelIsFoundOnTheNextBrowse)
{
    test::touch(folder.path / "movie.mp4");
    addAndBuild(folder.path);
    EXPECT_EQ(manager->allItems().size(), 1u);
    // Both new files are dated after the clock's present time, hence after the first build. The
    // one in the subfolder is a minute newer, which makes it the latest change.
    const auto later = run.clock->now() + std::chrono::hours(1);
    test::touch(folder.path / "sub" / "new.mp4");
    test::setModified(folder.path / "sub" / "new.mp4", later);
    test::touch(folder.path / "second.mp4");
    test::setModified(folder.path / "second.mp4", later - std::chrono::minutes(1));
    const auto before = manager->buildProgress().buildsFinished;
    // Browsing is what sets off the rebuild here, without add() or start(). The count is taken
    // beforehand so that the build cannot be missed.
    manager->processDefaultItem("recent", ev);
    ASSERT_TRUE(test::waitForBuilds(*manager, before + 1));
    EXPECT_EQ(manager->allItems().size(), 2u);
}

} // namespace
} // namespace tarnivo
