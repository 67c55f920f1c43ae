/*
 * Builds an index of a small folder tree on disk and checks what ends up in the store, which files
 * were handed to text extraction, and what the index's own information says afterwards. The
 * services are scripted (words or errors by file name, clock, sleeps, searching), and tests act in
 * the middle of a build through hooks such as onExtract and onSleep. Progress and status notes
 * pass through a run loop, which has to be drained before they are read. The fixture's store
 * queries open the index and close it again, so that it is not left open between steps.
 */
#include "tests/caches_index/CacheBuildTestSupport.h"

#include "core/ActivityItem.h"

#include <gtest/gtest.h>

namespace tarnivo {
namespace {

using Mode = ContentIndex::ContentIndexMode;

// A target folder "t" with docs/{b.txt, sub/c.txt} and a.txt, and its cache.
struct BuildFixture {
    test::ScriptedCacheServices services;
    test::TempFolder temp;
    // Initialised from temp, so it must stay declared after it. The index comes last and is
    // therefore destroyed before the services and the folder it works with.
    std::filesystem::path target = temp.path / "t";
    std::shared_ptr<ContentIndex> index;

    BuildFixture()
    {
        test::writeFile(target / "a.txt");
        test::writeFile(target / "docs/b.txt");
        test::writeFile(target / "docs/sub/c.txt");
        dateEverything();
        index = std::make_shared<ContentIndex>(services, temp.path / "c.tncachedb", target);
        services.words = {{"a.txt", {{"alpha", 1}}}, {"b.txt", {{"beta", 2}}}, {"c.txt", {{"gamma", 1}}}};
    }

    // Everything dated long ago, so that a change now is more than a second away.
    void dateEverything()
    {
        // The recursive iterator does not yield the folder it starts from, so the target is dated
        // separately below. Dating an entry leaves its parent's date alone, so the order does not
        // matter.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(target))
            test::setModified(entry.path(), 1700000000);
        test::setModified(target, 1700000000);
    }

    void build(Mode mode = Mode::textDocuments)
    {
        index->build({target}, false, mode);
        // Whatever the build posted to the run loop is run here, so a test can check the results
        // right after the call.
        services.loop.loop->runUntilIdle();
    }

    // Every stored item as its path below the target, with its id.
    std::map<std::string, std::uint32_t> stored()
    {
        // Keyed by relative path, so two listings can be compared whole and names() comes out
        // sorted.
        std::map<std::string, std::uint32_t> paths;
        index->open();
        index->storage()->iterateFSItems([&](const ContentIndexFSItem& item) {
            paths[std::filesystem::path(index->pathFor(item.fsid)).lexically_relative(target).string()] = item.fsid;
        });
        index->close();
        return paths;
    }
    std::vector<std::string> documentsWith(const std::string& word)
    {
        index->open();
        std::vector<std::string> names;
        for (const auto& path : index->findDocumentsForWord(word))
            names.push_back(std::filesystem::path(path).filename().string());
        index->close();
        std::sort(names.begin(), names.end());
        return names;
    }
    std::vector<std::string> names()
    {
        std::vector<std::string> all;
        for (const auto& [path, id] : stored())
            all.push_back(path);
        return all;
    }
};

TEST(ContentIndexBuildTest, AFirstBuildStoresEveryItemAndTheWordsOfEveryDocument)
{
    BuildFixture f;
    f.build();
    EXPECT_EQ(f.names(), (std::vector<std::string>{"a.txt", "docs", "docs/b.txt", "docs/sub", "docs/sub/c.txt"}));
    EXPECT_EQ(f.documentsWith("beta"), std::vector<std::string>{"b.txt"});
    EXPECT_EQ(f.documentsWith("gamma"), std::vector<std::string>{"c.txt"});
    EXPECT_FALSE(f.services.lastUseOCR);
    // Files are counted, not folders: five items are stored, but docs and docs/sub are left out of
    // the count.
    EXPECT_EQ(f.index->documentInfo.numberOfFSItems, 3);
    EXPECT_EQ(f.index->documentInfo.lastIndexMode, Mode::textDocuments);
    // The clock counts from 1970 and lastUpdated from the start of 2001, which lies 978307200
    // seconds later.
    EXPECT_DOUBLE_EQ(f.index->documentInfo.lastUpdated,
                     durationToSeconds(f.services.clock->now().time_since_epoch()) - 978307200.0);
    EXPECT_EQ(f.index->state(), ContentIndex::ContentIndexLMDBState::none);
    EXPECT_FALSE(f.index->isOpen());
    EXPECT_EQ(f.services.awake, 0); // held during the build only
    EXPECT_EQ(f.services.listSaves, 1);
    EXPECT_TRUE(f.services.activities->items().empty());
    EXPECT_TRUE(f.services.alerts.empty());

    // Names only, and OCR in the third mode.
    BuildFixture names;
    names.build(Mode::off);
    EXPECT_EQ(names.names().size(), 5u);
    EXPECT_TRUE(names.services.extractedFiles().empty());
    // A fresh fixture, because a rebuild of a tree that is already stored would find nothing
    // changed and extract nothing, leaving lastUseOCR as it was.
    BuildFixture ocr;
    ocr.build(Mode::ocrAndTextDocuments);
    EXPECT_TRUE(ocr.services.lastUseOCR);
}

TEST(ContentIndexBuildTest, AnUnchangedRebuildWritesAndExtractsNothing)
{
    BuildFixture f;
    f.build();
    const auto before = f.stored();
    // The call empties the list as it returns it, so the check below sees only what the second
    // build extracted.
    f.services.extractedFiles();
    // Time moves on so that lastUpdated can be seen to follow the second build although no item
    // changed.
    f.services.clock->advance(60.0);
    f.build();
    EXPECT_EQ(f.stored(), before); // same items, same ids
    EXPECT_TRUE(f.services.extractedFiles().empty());
    EXPECT_EQ(f.index->documentInfo.numberOfFSItems, 3);
    EXPECT_DOUBLE_EQ(f.index->documentInfo.lastUpdated,
                     durationToSeconds(f.services.clock->now().time_since_epoch()) - 978307200.0);
}

TEST(ContentIndexBuildTest, AddedRenamedChangedAndDeletedFilesAndFolders)
{
    BuildFixture f;
    test::writeFile(f.target / "old/gone.txt");
    // The extra folder was written just now. Dating it back, and the target with it, makes the
    // stored dates differ from those that the changes below leave behind.
    f.dateEverything();
    f.build();
    const auto before = f.stored();
    f.services.extractedFiles();

    test::writeFile(f.target / "docs/new.txt");                                  // the folder's date moves
    std::filesystem::rename(f.target / "a.txt", f.target / "renamed.txt");        // the target is always examined
    test::writeFile(f.target / "docs/b.txt", "changed");
    // Set by hand, 300000000 seconds after the stored 1700000000, so that the change does not
    // depend on how fast the test runs.
    test::setModified(f.target / "docs/b.txt", 2000000000);
    std::filesystem::remove_all(f.target / "old");
    test::writeFile(f.target / "fresh/deep/d.txt");
    // Words are looked up by file name, so the renamed file needs an entry of its own. d.txt gets
    // none and is handed to extraction all the same.
    f.services.words["new.txt"] = {{"novel", 1}};
    f.services.words["renamed.txt"] = {{"alpha", 1}};
    f.build();

    auto extracted = f.services.extractedFiles();
    std::sort(extracted.begin(), extracted.end());
    // A rename counts as a removal and a new file, so renamed.txt is extracted although its
    // content is the same. c.txt stays out because neither it nor its folder changed.
    EXPECT_EQ(extracted, (std::vector<std::string>{"b.txt", "d.txt", "new.txt", "renamed.txt"}));
    EXPECT_EQ(f.names(), (std::vector<std::string>{"docs", "docs/b.txt", "docs/new.txt", "docs/sub",
                                                   "docs/sub/c.txt", "fresh", "fresh/deep", "fresh/deep/d.txt",
                                                   "renamed.txt"}));
    const auto after = f.stored();
    // A changed file is stored again under a new id, while an untouched one keeps the id it had.
    EXPECT_NE(after.at("docs/b.txt"), before.at("docs/b.txt"));
    EXPECT_EQ(after.at("docs/sub/c.txt"), before.at("docs/sub/c.txt"));
    EXPECT_EQ(f.documentsWith("alpha"), std::vector<std::string>{"renamed.txt"});
    EXPECT_EQ(f.documentsWith("novel"), std::vector<std::string>{"new.txt"});
    // b.txt, new.txt, c.txt, d.txt and renamed.txt. The four folders are not counted.
    EXPECT_EQ(f.index->documentInfo.numberOfFSItems, 5);
}

TEST(ContentIndexBuildTest, RefusedNamesAndPlacesStayOutAndLoseTheirItems)
{
    BuildFixture f;
    // The file system accepts these names, so it is the build that has to keep them out.
    test::writeFile(f.target / "odd:name.txt");
    test::writeFile(f.target / "line\nbreak/x.txt");
    test::writeFile(f.target / "Windows/System32/win.txt");
    f.build();
    // x.txt has an ordinary name but lies in a folder whose name holds a line break, so a refused
    // folder must take its contents with it.
    for (const auto& name : f.names())
        EXPECT_TRUE(name.find(':') == std::string::npos && name.find('\n') == std::string::npos &&
                    name.find("Windows/System32") == std::string::npos)
            << name;

    // Matching does not stop at whole path components: /SystemX is refused like /System, and
    // /a/Windows.old/x like /a/Windows/b. Of a Windows folder only what lies below is refused, not
    // the folder itself. /Volumes is refused, while a disk under it is accepted.
    struct Case {
        const char* path;
        bool refused;
    } cases[] = {{"/Volumes", true},       {"/Volumes/", true},        {"/Volumes/Disk", false},
                 {"/System", true},        {"/SystemX", true},         {"/a/Windows/b", true},
                 {"/a/Windows", false},    {"/a/Windows.old/x", true}, {"/home/u", false}};
    for (const auto& c : cases)
        EXPECT_EQ(ContentIndex::badLocations(c.path), c.refused) << c.path;
}

TEST(ContentIndexBuildTest, AFolderThatCannotBeListedKeepsItsItems)
{
    BuildFixture f;
    f.build();
    // The folder goes away between its parent's listing and its own.
    int probes = 0;
    // The build asks this before it lists a folder, which makes it a hook into the walk. It is
    // installed after the first build, so the count starts with the second, and it answers false
    // so that the walk does not pause.
    f.services.searching = [&] {
        if (++probes == 3) // the target, docs, then docs/sub
            std::filesystem::remove_all(f.target / "docs/sub");
        return false;
    };
    f.build();
    // A failed listing must not be taken for an empty folder, or c.txt would lose its item. The
    // failure raises no alert either.
    EXPECT_TRUE(f.stored().contains("docs/sub/c.txt"));
    EXPECT_TRUE(f.services.alerts.empty());
}

TEST(ContentIndexBuildTest, PausesWhileTheUserSearchesAndClearsItsNote)
{
    BuildFixture f;
    std::vector<std::optional<std::string>> notes;
    int searches = 3;
    f.services.searching = [&] { return searches > 0; };
    // Runs the loop first, so that a status note posted by the build reaches the activity item
    // before it is read. A recorded nullopt means an item without a note; with no item nothing is
    // recorded.
    auto note = [&] {
        f.services.loop.loop->runUntilIdle();
        if (auto item = f.services.activities->isActivityForID(f.index->id))
            notes.push_back(item->statusNote());
    };
    // Each sleep takes one off the count, so the search is over after the third and the walk goes
    // on.
    f.services.onSleep = [&] {
        --searches;
        note();
    };
    // Extractions come after the pause, so their readings show whether the note was taken away
    // again.
    f.services.onExtract = [&](const std::filesystem::path&) { note(); };
    f.index->build({f.target}, false, Mode::textDocuments);
    EXPECT_EQ(f.services.sleeps, 3);
    ASSERT_FALSE(notes.empty());
    EXPECT_NE(std::find(notes.begin(), notes.end(), std::optional<std::string>("Paused \u2014 waiting for a search to finish")),
              notes.end());
    EXPECT_EQ(notes.back(), std::nullopt); // cleared before the walk went on
    EXPECT_EQ(f.names().size(), 5u);

    BuildFixture busy;
    int polls = 2;
    busy.services.extractionBusy = true;
    busy.services.onSleep = [&] {
        // A busy extraction service is waited for by sleeping too: the second sleep clears the
        // flag, so exactly two are counted.
        if (--polls == 0)
            busy.services.extractionBusy = false;
    };
    busy.build();
    EXPECT_EQ(busy.services.sleeps, 2);
}

TEST(ContentIndexBuildTest, ACancelDuringAnExtractionKeepsTheFileWithoutWordsAndRaisesNoAlert)
{
    BuildFixture f;
    // Read before the build, to show that a cancelled one leaves lastUpdated alone.
    const double previous = f.index->documentInfo.lastUpdated;
    // The stopped extraction answers an error, as a stopped service does.
    f.services.errors["b.txt"] = Error::posix(ECANCELED, "b.txt");
    f.services.words.erase("b.txt");
    // The cancel comes from inside the extraction of b.txt, so it falls while that file is being
    // worked on.
    f.services.onExtract = [&](const std::filesystem::path& file) {
        if (file.filename() == "b.txt")
            f.index->cancel();
    };
    f.build();
    // The cancel reaches the extraction in flight, which ends the service's work on it.
    EXPECT_TRUE(f.services.extractionToldToStop);
    // After a cancel the scripted error is dropped. An error without a cancel does raise an alert,
    // as the next test shows.
    EXPECT_TRUE(f.services.alerts.empty());
    EXPECT_EQ(f.index->documentInfo.lastUpdated, previous);
    EXPECT_TRUE(f.stored().contains("docs/b.txt"));
    EXPECT_TRUE(f.documentsWith("beta").empty());
    EXPECT_FALSE(f.index->shouldCancel && f.index->isOpen());

    // The next build goes on from there and does not extract the cancelled file again.
    f.services.extractedFiles();
    // With the hook left in place, the second build would be cancelled as well if it came to
    // extract b.txt.
    f.services.onExtract = nullptr;
    f.build();
    auto extracted = f.services.extractedFiles();
    EXPECT_EQ(std::count(extracted.begin(), extracted.end(), "b.txt"), 0);
    EXPECT_NE(f.index->documentInfo.lastUpdated, previous);
}

TEST(ContentIndexBuildTest, AnExtractionErrorStopsTheWalkAndReachesTheAlert)
{
    BuildFixture f;
    f.services.words.clear();
    // a.txt lies directly in the target. Its error comes before docs is stored, since the files of
    // a folder are dealt with before its subfolders.
    f.services.errors["a.txt"] = Error{"Scrivlet", 5, "broken"};
    f.build();
    ASSERT_EQ(f.services.alerts.size(), 1u);
    EXPECT_EQ(f.services.alerts[0], (Error{"Scrivlet", 5, "broken"}));
    // A build stopped by an error leaves the count unset rather than storing a partial one.
    EXPECT_FALSE(f.index->documentInfo.numberOfFSItems.has_value());
    EXPECT_FALSE(f.stored().contains("docs")); // the walk stopped at the target's files
    // The index must be released after an error too: one left open would make a later dirty
    // rebuild wait.
    EXPECT_FALSE(f.index->isOpen());
    EXPECT_EQ(f.index->state(), ContentIndex::ContentIndexLMDBState::none);
}

TEST(ContentIndexBuildTest, ADirtyRebuildWaitsForOtherUsersThenStartsAfresh)
{
    BuildFixture f;
    f.build();
    const auto first = f.stored();
    // The change of mode makes the cache dirty. The next build then starts a new file, which has
    // to wait until nobody holds the old one open.
    f.index->changeMode(Mode::off);
    f.index->open(); // someone else holds it
    f.build(Mode::off);
    EXPECT_GE(f.services.sleeps, 2400); // 120 s in 0.05 s polls
    // The wait ran out, so the build gave up and the cache stays dirty for the next attempt.
    EXPECT_TRUE(f.index->documentInfo.isDirty);
    f.index->close();

    EXPECT_TRUE(f.index->waitUntilClosed(120));
    // Read after waitUntilClosed, so that the comparison covers the build alone.
    const int sleeps = f.services.sleeps;
    f.build(Mode::off);
    EXPECT_EQ(f.services.sleeps, sleeps); // closed: no wait
    EXPECT_FALSE(f.index->documentInfo.isDirty);
    EXPECT_EQ(f.stored().size(), first.size());
    EXPECT_TRUE(f.documentsWith("beta").empty()); // a fresh file, names only
}

TEST(ContentIndexBuildTest, DatesAndTheChangeTest)
{
    // Seconds are rounded down, not toward zero: -0.5 becomes -1. 2147483647.9 still fits as
    // 2147483647, while 2147483648.0 is out of range and becomes 0, the same value as for no date
    // at all. The lower end is exact: -2147483648 is kept and one less gives 0.
    struct Case {
        std::optional<double> seconds;
        std::int32_t stored;
    } cases[] = {{std::nullopt, 0}, {12.7, 12}, {-0.5, -1}, {2147483647.9, 2147483647},
                 {2147483648.0, 0}, {-2147483648.0, -2147483648}, {-2147483649.0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ContentIndex::dateToInt32(c.seconds), c.stored) << (c.seconds ? *c.seconds : -1);

    test::TempFolder temp;
    const auto file = temp.path / "f";
    test::writeFile(file);
    // A date 9.5 seconds before the start of 2001: ten whole seconds back and half a second
    // forward, as the nanoseconds count upward. The first entry is the access time, the second the
    // modification time.
    timespec before2001[2] = {{978307200 - 10, 500000000}, {978307200 - 10, 500000000}};
    ::utimensat(AT_FDCWD, file.c_str(), before2001, 0);
    ContentIndexFSItem item{.modificationDate = ContentIndex::dateToInt32(-9.5)};
    // Stored rounded down (-10), compared toward zero (-9): such a file always counts as changed.
    EXPECT_TRUE(ContentIndex::hasChanged(item, file));
    // The value that the comparison arrives at for -9.5, which shows that rounding alone made the
    // difference above.
    item.modificationDate = -9;
    EXPECT_FALSE(ContentIndex::hasChanged(item, file));
    // A file whose date cannot be read counts as changed.
    EXPECT_TRUE(ContentIndex::hasChanged(item, temp.path / "missing"));
}

} // namespace
} // namespace tarnivo

namespace tarnivo {
namespace {

TEST(ContentIndexBuildTest, FileProgressIsReportedAtMostEveryQuarterSecond)
{
    // A step of 0.0 keeps the clock still, while 0.3 puts more than the quarter second between two
    // files.
    for (const double step : {0.0, 0.3}) {
        BuildFixture f;
        for (int i = 0; i < 4; ++i)
            test::writeFile(f.target / ("more" + std::to_string(i) + ".txt"));
        std::vector<std::int64_t> shown;
        // The posted progress is run and read before the clock advances, so each reading shows the
        // count as it stands at this file.
        f.services.onExtract = [&](const std::filesystem::path&) {
            f.services.loop.loop->runUntilIdle();
            if (auto item = f.services.activities->isActivityForID(f.index->id))
                shown.push_back(item->working().completedUnitCount.value_or(0));
            f.services.clock->advance(step);
        };
        f.build();
        // Three files from the fixture and the four added above.
        ASSERT_EQ(shown.size(), 7u) << step;
        if (step == 0.0)
            EXPECT_EQ(shown, std::vector<std::int64_t>(7, 1)); // only the first file of the build
        else
            EXPECT_EQ(shown, (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6, 7}));
    }
}

} // namespace
} // namespace tarnivo
