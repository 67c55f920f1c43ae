/*
 * Types paths and drops items into a whole query window and checks the rows, the path bar, the
 * watched folder and the placard that follow. Listings and openings finish after the call that
 * starts them, so the tests wait for them before they look. Folder listings, archive browsing and
 * searches share one list of results, and the tests check that whichever takes over ends the one
 * before. Archives are played by a reader that goes by the file name, so a two-byte "pack.zip" can
 * be browsed, taken apart or made to fail.
 */
#include "window/QueryWindowBrowsing.h"

#include "core/Locked.h"
#include "tests/core/SafetyLimit.h"
#include "tests/window/WindowHubTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace tarnivo {
namespace {

using Fixture = test::HubFixture;
using test::LiveTree;

// The text is split at its last slash: what stands before names the folder, what follows selects
// entries in it without regard to case. "/BAN" thus finds "banana", while "/banana/" lists what is
// inside.
TEST(QueryWindowBrowsing, ASlashTextListsItsFolderOrTheEntriesMatchingWhatFollows)
{
    LiveTree tree;
    const struct {
        std::string typed;
        std::vector<std::string> rows;
        std::optional<std::string> pathBar; // the item the bar shows where it lies
    } cases[] = {
        {tree.root + "/", {"apple", "apricot", "banana"}, tree.root},
        {tree.root + "/ap", {"apple", "apricot"}, tree.root},
        {tree.root + "/BAN", {"banana"}, tree.root},
        {tree.root + "/banana/", {"inner.txt"}, tree.root + "/banana"},
        {" \t " + tree.root + "/ap", {"apple", "apricot"}, tree.root}, // spaces before the path
    };
    for (const auto& c : cases) {
        // A new window for each case, so that rows left from the case before cannot pass for the
        // right ones.
        Fixture f;
        f.type(c.typed);
        EXPECT_EQ(f.listedNames(c.rows), c.rows) << c.typed;
        // The status line and path bar are read only after the loop has run what the listing
        // posted.
        f.main.loop->runUntilIdle();
        EXPECT_EQ(f.controller->progressViewModel()->text(),
                  c.rows.size() == 1 ? "1 item" : std::to_string(c.rows.size()) + " items");
        EXPECT_EQ(f.views.pathBarItem, c.pathBar) << c.typed;
        // The folder that holds the matches is watched, not the typed text: for "/ap" that is the
        // root of the tree.
        EXPECT_EQ(f.browsing().liveDirectory().directoryWatcher()->watchedURL(),
                  c.typed.ends_with("banana/") ? tree.root + "/banana" : tree.root);
        EXPECT_TRUE(f.managers.empty()) << "a folder text searches nothing";
    }
}

// For "Do" the names that begin with it come first, in any case: "doc.txt", "Documents",
// "Downloads". Then come those that merely contain it, "Aldo" and "Pseudo", and "other" is left
// out. Each group is in name order.
TEST(QueryWindowBrowsing, APartlyTypedNameListsBeginningNamesFirstUntilASortIsChosen)
{
    test::TempFolder folder;
    for (const char* name : {"Aldo", "doc.txt", "Documents", "Downloads", "Pseudo", "other"})
        std::ofstream(folder.path / name) << "x";
    Fixture f;
    f.type(folder.path.string() + "/Do");
    const std::vector<std::string> ranked{"doc.txt", "Documents", "Downloads", "Aldo", "Pseudo"};
    EXPECT_EQ(f.listedNames(ranked), ranked);

    // Setting the direction of the current column counts as choosing a sort. The same five rows
    // remain, but "Aldo" moves to the top because the ranking no longer applies.
    f.controller->nodeModel()->setCurrentColumnReversed(false);
    const std::vector<std::string> byName{"Aldo", "doc.txt", "Documents", "Downloads", "Pseudo"};
    EXPECT_EQ(f.listedNames(byName), byName);
}

// While a path is being typed it often names no folder for a moment, and the list is not emptied
// for that.
TEST(QueryWindowBrowsing, AFolderThatDoesNotExistLeavesTheRowsAsTheyAre)
{
    LiveTree tree;
    Fixture f;
    f.type(tree.root + "/banana/");
    // The first listing has to be complete, or the later check could not tell kept rows from rows
    // that had just arrived.
    ASSERT_EQ(f.listedNames({"inner.txt"}), std::vector<std::string>{"inner.txt"});
    f.type(tree.root + "/nothing-here/deeper");
    EXPECT_EQ(f.listedNames({"inner.txt"}), std::vector<std::string>{"inner.txt"});
}

// The Option-Delete command takes the last folder off the text, so ".../banana/" becomes ".../".
// The text then ends in a slash, and the folder above is listed without a filter.
TEST(QueryWindowBrowsing, MovingUpAFolderListsTheFolderAboveWhole)
{
    LiveTree tree;
    Fixture f;
    f.type(tree.root + "/banana/");
    f.listedNames({"inner.txt"});
    EXPECT_TRUE(f.field->doCommandBy(QueryFieldCommand::optionDeleteBackward));
    EXPECT_EQ(f.fieldView.value, tree.root + "/");
    EXPECT_EQ(f.listedNames({"apple", "apricot", "banana"}),
              (std::vector<std::string>{"apple", "apricot", "banana"}));
    EXPECT_EQ(f.browsing().liveDirectory().directoryWatcher()->watchedURL(), tree.root);
    // The top folder has nothing above it and is returned unchanged.
    EXPECT_EQ(f.browsing().moveUpLive("/"), "/");
    // Spaces before the path are dropped from the result.
    EXPECT_EQ(f.browsing().moveUpLive("  " + tree.root + "/banana/"), tree.root + "/");
    // A path that does not exist is returned as it came, not shortened to its parent.
    EXPECT_EQ(f.browsing().moveUpLive(tree.root + "/gone/away/"), tree.root + "/gone/away/");
}

// Before the folder is listed again the window asks the view where the list stands, and hands that
// position back with the new rows.
TEST(QueryWindowBrowsing, AChangeInTheListedFolderListsItAgainWhereTheListStood)
{
    LiveTree tree;
    Fixture f;
    f.type(tree.root + "/");
    f.listedNames({"apple", "apricot", "banana"});
    // The position the fake view reports: "apricot" is both the row the list stands at and the
    // selected one.
    f.views.anchorNow = {tree.root + "/apricot", {tree.root + "/apricot"}};
    const std::vector<std::string> after{"apple", "apricot", "banana", "cherry"};
    // Measured in real time, because the test's own clock moves only by the steps in the loop and
    // the notice of a change comes from the file system.
    const auto limit = std::chrono::steady_clock::now() + test::safetyLimit;
    // The watch may not be in place for the first write: write until the change is told.
    while (f.names() != after && std::chrono::steady_clock::now() < limit) {
        std::ofstream(tree.folder.path / "tree" / "cherry") << "x";
        // The watcher holds changes back for its latency, so the clock has to pass it before the
        // first run of the loop can start a listing. The wait then lets that listing finish, and
        // the second run brings its rows in.
        f.main.clock->advance(LiveDirectoryWatcher::latency);
        f.main.loop->runUntilIdle();
        f.browsing().waitForListings();
        f.main.loop->runUntilIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // If the limit ran out, the failure shows here with the rows that were there.
    EXPECT_EQ(f.names(), after);
    EXPECT_EQ(f.views.pendingAnchor, f.views.anchorNow);
}

// Once a search owns the list, a change in the old folder must not bring the folder's rows back.
TEST(QueryWindowBrowsing, ASearchAfterAFolderListingStopsWatchingIt)
{
    LiveTree tree;
    Fixture f;
    f.type(tree.root + "/");
    f.listedNames({"apple", "apricot", "banana"});
    f.field->setStringValue("apple", true);
    // The search waits for the typing pause, so the clock has to pass it before a search manager
    // can appear.
    f.main.clock->advance(QueryField::startSearchDelay);
    f.main.loop->runUntil([&] { return !f.managers.empty(); });
    EXPECT_FALSE(f.browsing().liveDirectory().directoryWatcher()->watchedURL());
    // The bar showed the listed folder and has nothing to show now.
    EXPECT_EQ(f.views.pathBarItem, std::nullopt);
}

// The three ways to another folder, down from a row, up to the parent and through the path bar,
// rewrite the text as well, always with a slash at its end.
TEST(QueryWindowBrowsing, FolderRowsAndThePathBarLeadToFolderListingsWhileTheTextIsAFolder)
{
    LiveTree tree;
    Fixture f;
    f.type(tree.root + "/");
    f.listedNames({"apple", "apricot", "banana"});
    f.browsing().liveDirectoryDescend(tree.root + "/banana");
    EXPECT_EQ(f.fieldView.value, tree.root + "/banana/");
    EXPECT_EQ(f.listedNames({"inner.txt"}), std::vector<std::string>{"inner.txt"});
    // Takes the folder whose parent is wanted, not the parent itself.
    f.browsing().liveDirectoryShowParent(tree.root + "/banana");
    EXPECT_EQ(f.fieldView.value, tree.root + "/");
    f.browsing().pathBarFolderClicked(tree.folder.path.string());
    EXPECT_EQ(f.fieldView.value, tree.folder.path.string() + "/");
    EXPECT_EQ(f.listedNames({"tree"}), std::vector<std::string>{"tree"});
    // All the steps so far stayed in the window, with nothing handed to the file manager.
    EXPECT_TRUE(f.views.openedPaths.empty());

    // With a search's text the file manager opens the folder.
    f.fieldView.value = "apple";
    // No edit was reported for the new text, so the click must go by the text as it stands now.
    f.browsing().pathBarFolderClicked(tree.root);
    EXPECT_EQ(f.views.openedPaths, std::vector<std::string>{tree.root});
}

// Unlike a typed path, a dropped folder is shown without touching the text, so what the user had
// written is still there afterwards.
TEST(QueryWindowBrowsing, ADroppedFolderIsListedAndWatchedWithItsItemSelectedAndTheTextKept)
{
    LiveTree tree;
    Fixture f;
    f.fieldView.value = "kept";
    f.browsing().showFolderAsLiveDirectory(tree.root, tree.root + "/apricot");
    EXPECT_EQ(f.listedNames({"apple", "apricot", "banana"}),
              (std::vector<std::string>{"apple", "apricot", "banana"}));
    // The item is set as the place to scroll to and as the only selected row, for the list to
    // apply when the rows arrive.
    EXPECT_EQ(f.views.pendingAnchor, (ListAnchor{tree.root + "/apricot", {tree.root + "/apricot"}}));
    EXPECT_EQ(f.browsing().liveDirectory().directoryWatcher()->watchedURL(), tree.root);
    EXPECT_EQ(f.fieldView.value, "kept");
}

// With several rows selected the first one decides, and with none the bar falls back to the folder
// being listed.
TEST(QueryWindowBrowsing, ThePathBarShowsTheFirstSelectedRowOrTheListedFolder)
{
    LiveTree tree;
    Fixture f;
    f.controller->showContentsOfDirectory(tree.root);
    f.listedNames({"apple", "apricot", "banana"});
    // The first row lies one folder deeper than the listing, so the bar must be taking the row's
    // own path.
    f.views.relevant = {f.row(tree.root + "/banana/inner.txt"), f.row(tree.root + "/apple")};
    f.controller->selectionDidChange();
    f.main.loop->runUntilIdle();
    EXPECT_EQ(f.views.pathBarItem, tree.root + "/banana/inner.txt");
    f.views.relevant.clear();
    f.controller->selectionDidChange();
    EXPECT_EQ(f.views.pathBarItem, tree.root);
}

// On the results, a folder is listed itself, a file leads to its folder with the file selected,
// and several items of one folder lead to that folder with nothing selected. Items from different
// folders are taken, but no folder is watched. A drop from the same window, or one without items,
// is refused.
TEST(QueryWindowBrowsing, DropsOnTheResultsAreBrowsedAndDropsElsewhereAreSearchedIn)
{
    LiveTree tree;
    const std::string banana = tree.root + "/banana", inner = banana + "/inner.txt",
                      apple = tree.root + "/apple";
    std::ofstream(tree.root + "/pack.zip") << "PK";
    using R = DroppedItems::Region;
    const struct {
        std::vector<std::string> dropped;
        R region;
        bool fromThisWindow;
        bool taken;
        std::optional<std::string> listed;   // the folder browsed
        std::optional<std::string> selected; // the row selected in it
    } cases[] = {
        {{banana}, R::resultsArea, false, true, banana, std::nullopt},
        {{inner}, R::resultsArea, false, true, banana, inner},
        {{apple, tree.root + "/apricot"}, R::resultsArea, false, true, tree.root, std::nullopt},
        {{apple, inner}, R::resultsArea, false, true, std::nullopt, std::nullopt},
        {{inner}, R::resultsArea, true, false, std::nullopt, std::nullopt},
        {{}, R::resultsArea, false, false, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        Fixture f;
        EXPECT_EQ(f.browsing().performDrop(c.dropped, c.region, c.fromThisWindow), c.taken);
        // A refused drop leaves nothing watched, which the cases without a folder check here.
        EXPECT_EQ(f.browsing().liveDirectory().directoryWatcher()->watchedURL(), c.listed);
        if (c.selected)
            EXPECT_EQ(f.views.pendingAnchor, (ListAnchor{c.selected, {*c.selected}}));
        else
            EXPECT_EQ(f.views.pendingAnchor, std::nullopt);
    }

    // Elsewhere: the folders of what was dropped, each once, become where the window searches.
    Fixture f;
    // "banana" stands for itself, "inner.txt" for its folder, which is "banana" again and counted
    // once, and "pack.zip" for the root. Here the archive is treated as a file and not browsed,
    // which gives two locations.
    EXPECT_TRUE(f.browsing().performDrop({banana, inner, tree.root + "/pack.zip"}, R::outsideResults, false));
    // The popup takes the new location some time after the drop returns, so the loop runs until it
    // shows.
    EXPECT_TRUE(f.main.loop->runUntil([&] {
        const auto location = f.popup->locationFromPopupIndex();
        return location && location->locationURLs() == std::vector<std::string>{banana, tree.root};
    }));
    EXPECT_FALSE(f.browsing().liveDirectory().directoryWatcher()->watchedURL());
}

// Every ".zip" path reads as an archive holding a/b.txt and an empty c.txt; a member is taken out as
// a file of its name in `takenOut`, once `release` is set, and fails for "a/b.txt".
struct ScopedZipReader {
    // There is no entry for the folder "a" itself. It exists only through the path "a/b.txt", so
    // the browser has to derive that level from the entries.
    struct Listed final : ContainerBrowser {
        std::vector<ContainerFlatEntry> normalisedFlatEntries() const override
        {
            return {{"a/b.txt", false, 5, 0}, {"c.txt", false, 0, 0}};
        }
    };
    ScopedZipReader()
    {
        // The functions, in order, tell whether a path is an archive, open it for listing and,
        // last, take out a member. The third is left empty.
        ContainerBrowsers::setReaders(
            {[](const std::string& path) { return path.ends_with(".zip"); },
             [](const std::string& path) -> std::unique_ptr<ContainerBrowser> {
                 if (!path.ends_with(".zip"))
                     return nullptr;
                 return std::make_unique<Listed>();
             },
             {},
             [this](const std::string& archive, const std::string& entryPath, ContainerExtractionFolder into,
                    const ContentProgress&) -> Result<std::string> {
                 // Lets a test hold the extraction in the middle and look at the status line. It
                 // spins until `release` is set, so it must not run on the thread that sets it.
                 while (!release.load())
                     std::this_thread::yield();
                 // Recorded before the failing member is turned away, so refused requests can be
                 // checked too.
                 asked.access([&](auto& list) { list.push_back({archive, entryPath, into}); });
                 if (entryPath == "a/b.txt")
                     return Error{"Archive", 0, "damaged"};
                 // Only the last part of the member's path is used, so the copies lie side by side
                 // in one folder.
                 const auto file = takenOut.path / std::filesystem::path(entryPath).filename();
                 std::ofstream(file) << "member";
                 return file.string();
             }});
    }
    // The readers are set for the whole process and one of them points to this object, so they
    // have to be removed before it goes.
    ~ScopedZipReader() { ContainerBrowsers::setReaders({}); }

    struct Asked {
        std::string archive, entryPath;
        ContainerExtractionFolder into;
        bool operator==(const Asked&) const = default;
    };
    // Written where the extraction runs and read by the test, hence the lock.
    Locked<std::vector<Asked>> asked;
    std::atomic<bool> release = true;
    test::TempFolder takenOut;
};

// The tree with a "pack.zip" the reader takes.
struct ArchiveTree : LiveTree {
    // The base is built first, so `root` is ready when the archive's path is made from it. Tests
    // declare this before their Fixture, so that the window goes before the readers do.
    ScopedZipReader reader;
    std::string archive = root + "/pack.zip";
    ArchiveTree() { std::ofstream(archive) << "PK"; }
};

// The levels are followed down by a double click and back up through the placard's titles. Closing
// lists again what was there before the archive was opened.
TEST(QueryWindowBrowsing, AnArchiveIsBrowsedLevelByLevelUnderItsPlacardAndClosingBringsBackTheRows)
{
    ArchiveTree tree;
    const std::string& archive = tree.archive;
    Fixture f;
    f.controller->showContentsOfDirectory(tree.root);
    const std::vector<std::string> before{"apple", "apricot", "banana", "pack.zip"};
    // These rows must be in place first, since they are what closing has to bring back.
    ASSERT_EQ(f.listedNames(before), before);

    // An archive dropped alone on the results is browsed.
    EXPECT_TRUE(f.browsing().performDrop({archive}, DroppedItems::Region::resultsArea, false));
    EXPECT_EQ(f.listedNames({"a", "c.txt"}), (std::vector<std::string>{"a", "c.txt"}));
    // Kept as a reference, so the checks further down see the placard change with each level.
    const auto& placard = f.browsing().browsePlacardModel();
    EXPECT_TRUE(f.views.placardShown);
    EXPECT_EQ(placard.title, "pack.zip");
    EXPECT_EQ(placard.ancestorTitles, std::vector<std::string>{"pack.zip"});
    EXPECT_EQ(placard.itemCount, 2);
    EXPECT_EQ(placard.iconFile, archive);
    EXPECT_EQ(f.views.pathBarItem, std::nullopt);
    // The second row is "c.txt", which has no content, and its size shows as dashes.
    EXPECT_EQ(f.controller->nodeModel()->displayItems()[1]->displayTotalSize(), "--");

    // A folder member is browsed in its turn; the crumbs lead back.
    f.views.relevant = {f.controller->nodeModel()->displayItems()[0]};
    f.controller->resultsDoubleClick();
    EXPECT_EQ(f.listedNames({"b.txt"}), std::vector<std::string>{"b.txt"});
    EXPECT_EQ(placard.title, "a");
    EXPECT_EQ(placard.ancestorTitles, (std::vector<std::string>{"pack.zip", "a"}));
    // Only the archive itself is a file on disk that can lend its icon. A folder inside it has
    // none.
    EXPECT_EQ(placard.iconFile, std::nullopt);
    // There are two titles, so 7 is out of range and the level stays as it is.
    placard.onSelectAncestor(7);
    EXPECT_EQ(f.browsing().browseContext(), BrowseContext::container(archive, "a"));
    // Index 0 is the archive's own level.
    placard.onSelectAncestor(0);
    EXPECT_EQ(f.listedNames({"a", "c.txt"}), (std::vector<std::string>{"a", "c.txt"}));

    placard.onClose();
    EXPECT_FALSE(f.browsing().isBrowsing());
    EXPECT_FALSE(f.views.placardShown);
    EXPECT_EQ(f.listedNames(before), before);
}

// There are three ways out: closing with no earlier listing brings back the examples, while a
// search or a dropped folder ends the browsing and puts its own rows in place.
TEST(QueryWindowBrowsing, BrowsingEndsWithTheExamplesOrWithoutRestoringWhenASearchOrFolderTakesOver)
{
    ArchiveTree tree;
    const std::string& archive = tree.archive;
    {
        Fixture f;
        // A file the readers do not take starts no browsing at all.
        f.browsing().showContainer(tree.root + "/apple");
        EXPECT_FALSE(f.browsing().isBrowsing()) << "no archive";
        // Puts the examples on show, so that there is something for closing to return to.
        f.controller->windowDidAppear();
        f.browsing().showContainer(archive);
        f.listedNames({"a", "c.txt"});
        f.browsing().closeBrowse();
        EXPECT_TRUE(f.controller->search().showsExamples());
    }
    {
        Fixture f;
        f.browsing().showContainer(archive);
        f.listedNames({"a", "c.txt"});
        f.field->setStringValue("apple", true);
        f.main.clock->advance(QueryField::startSearchDelay);
        f.main.loop->runUntil([&] { return !f.managers.empty(); });
        EXPECT_FALSE(f.browsing().isBrowsing());
        // The placard goes together with the browsing, though nobody closed it.
        EXPECT_FALSE(f.views.placardShown);
    }
    {
        Fixture f;
        f.browsing().showContainer(archive);
        f.listedNames({"a", "c.txt"});
        EXPECT_TRUE(
            f.browsing().performDrop({tree.root + "/banana"}, DroppedItems::Region::resultsArea, false));
        EXPECT_FALSE(f.browsing().isBrowsing());
        EXPECT_EQ(f.listedNames({"inner.txt"}), std::vector<std::string>{"inner.txt"});
    }
}

// A member has no path on disk, so opening one means taking out a copy and opening that. The first
// selected row settles whether the window opens a copy or lists a deeper level.
TEST(QueryWindowBrowsing, TheFirstRowOfABrowsedArchiveDecidesAndAFileMemberOpensFromItsTakenOutCopy)
{
    ArchiveTree tree;
    Fixture f;
    f.browsing().showContainer(tree.archive);
    ASSERT_EQ(f.listedNames({"a", "c.txt"}), (std::vector<std::string>{"a", "c.txt"}));
    // A copy of the list, used again below while the same level is shown.
    const auto rows = f.controller->nodeModel()->displayItems();
    const auto& status = *f.controller->progressViewModel();

    // A file member first: its copy opens, never the member's own path, and the window stays.
    tree.reader.release = false;
    // This setting would close the window after an opening. The count of closes below shows that
    // it does not apply to a member.
    f.defaults.set("closeSearchWindowAfterOpening", true);
    // The reverse of the order on screen, so that the file comes first and the folder after it has
    // no say.
    f.views.relevant = {rows[1], rows[0]};
    f.controller->resultsDoubleClick();
    // The extraction is held at this point, so the message must come before the copy is ready.
    EXPECT_TRUE(f.main.loop->runUntil([&] { return status.text() == "Extracting c.txt..."; }))
        << status.text();
    tree.reader.release = true;
    // Has to follow the release above: the held extraction would otherwise never end, nor would
    // this wait.
    f.browsing().waitForOpenings();
    EXPECT_TRUE(f.main.loop->runUntil([&] { return !f.views.openedPaths.empty(); }));
    EXPECT_EQ(f.views.openedPaths, std::vector<std::string>{(tree.reader.takenOut.path / "c.txt").string()});
    EXPECT_TRUE(f.views.opened.empty());
    EXPECT_EQ(f.views.closes, 0);
    // One request only: the folder selected along with the file was not taken out.
    const std::vector<ScopedZipReader::Asked> asked{{tree.archive, "c.txt", ContainerExtractionFolder::open}};
    EXPECT_EQ(tree.reader.asked.value(), asked);
    EXPECT_TRUE(f.main.loop->runUntil([&] { return status.text() != "Extracting c.txt..."; }));

    // A folder member first, among several rows: its level is listed.
    f.views.relevant = {rows[0], rows[1]};
    f.controller->resultsDoubleClick();
    ASSERT_EQ(f.listedNames({"b.txt"}), std::vector<std::string>{"b.txt"});

    // A member that cannot be taken out opens nothing.
    f.views.relevant = {f.controller->nodeModel()->displayItems()[0]};
    f.controller->resultsDoubleClick();
    // Waiting for the work and then running the loop gives a wrong opening the time to show up.
    f.browsing().waitForOpenings();
    f.main.loop->runUntilIdle();
    // Still the one copy of "c.txt" from before.
    EXPECT_EQ(f.views.openedPaths.size(), 1u);
    EXPECT_TRUE(f.views.opened.empty());
    // The reader was asked for this member, so nothing opened because taking it out failed, not
    // because the double click was ignored.
    EXPECT_EQ(tree.reader.asked.value().back().entryPath, "a/b.txt");
}

} // namespace
} // namespace tarnivo
