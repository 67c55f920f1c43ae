/*
 * Feeds typed paths to LiveDirectory::process over a real temporary tree and checks the entries
 * offered, the suggested text and the folder being watched. A path that exists moves the watch, a
 * partial name leaves it alone, and a name that matches nothing gives no result. The list of
 * volumes comes from a callback, so a folder inside the tree can play a volume. Change notices
 * pass through the fixture's run loop and manual clock, which the last test has to drive itself.
 */
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "search/browse/LiveDirectory.h"
#include "tests/core/SafetyLimit.h"
#include "tests/core/UtilsTestSupport.h"
#include "tests/platform_fs/TempTree.h"

using namespace tarnivo;
namespace fs = std::filesystem;

namespace {

struct LiveFixture : ::testing::Test {
    // Declared first, so the loop is in place before live is built and goes away after it.
    test::ScopedRunLoop main;
    test::TempFolder tree;
    std::string root = tree.path.string();
    std::string backup = root + "/media/Backup";
    // The callback reads backup whenever it is called, so backup has to be declared before live
    // and thereby outlive it.
    LiveDirectory live{{[this] { return std::vector<std::string>{"/", backup}; }}};

    LiveFixture()
    {
        // Aldo and Pseudo hold "do" without beginning with it, which sets them apart from
        // Documents, Downloads and doc.txt in the ordering test.
        for (const char* folder : {"folder/Aldo", "folder/Documents", "folder/Downloads", "folder/Pseudo",
                                   "folder/.hidden", "folder/.nofollow", "media/Backup/Photos"})
            fs::create_directories(tree.path / folder);
        std::ofstream(tree.path / "folder" / "notes.txt") << "x";
        std::ofstream(tree.path / "folder" / "doc.txt") << "x";
    }
    std::vector<std::string> names(const std::vector<std::string>& urls)
    {
        std::vector<std::string> result;
        for (const auto& url : urls)
            result.push_back(fs::path(url).filename().string());
        return result;
    }
};

using Names = std::vector<std::string>;

} // namespace

TEST_F(LiveFixture, APartialNameOffersPrefixMatchesThenContainingOnes)
{
    // Case is ignored, so "Do" also finds doc.txt.
    auto result = live.process(root + "/folder/Do", false);
    ASSERT_TRUE(result);
    // Not the names' own order: those beginning with the text come first.
    EXPECT_EQ(names(result->displayItems), (Names{"doc.txt", "Documents", "Downloads", "Aldo", "Pseudo"}));
    // This is the deepest part of the typed path that exists. The words to highlight come back in
    // lower case, whatever was typed.
    EXPECT_EQ(result->lastValid, root + "/folder");
    EXPECT_EQ(result->displayWordsToHighlight, (Names{"do"}));
    EXPECT_EQ(result->displaySuggestion(), root + "/folder/doc.txt");
    // Nothing existing was typed as a whole: the watch stays where it was.
    EXPECT_FALSE(live.directoryWatcher()->watchedURL());

    // Whatever follows the first missing component plays no part.
    result = live.process(root + "/folder/Pse/deeper/still", false);
    ASSERT_TRUE(result);
    EXPECT_EQ(names(result->displayItems), (Names{"Pseudo"}));
    // No match means no result at all, not a result with an empty list.
    EXPECT_FALSE(live.process(root + "/folder/nosuch", false));
}

TEST_F(LiveFixture, HiddenEntriesOnlyWhenWantedAndNofollowNever)
{
    auto hidden = live.process(root + "/folder/.h", true);
    ASSERT_TRUE(hidden);
    EXPECT_EQ(names(hidden->displayItems), (Names{".hidden"}));
    EXPECT_FALSE(live.process(root + "/folder/.h", false));
    // The folder .nofollow exists and hidden entries are asked for, yet it is still left out.
    EXPECT_FALSE(live.process(root + "/folder/.no", true));
}

TEST_F(LiveFixture, AnExistingFolderOrFileIsShownAndWatched)
{
    auto folder = live.process(root + "/folder/", false);
    ASSERT_TRUE(folder);
    EXPECT_TRUE(folder->lastValidIsDirectory);
    // An empty list here means the folder itself is shown, not that nothing matched.
    EXPECT_TRUE(folder->displayItems.empty());
    EXPECT_EQ(live.currentDirectory(), root + "/folder");
    // Held across the calls below, so the checks see this one watcher change its target.
    const auto watcher = live.directoryWatcher();
    EXPECT_EQ(watcher->watchedURL(), root + "/folder");

    auto file = live.process(root + "/folder/notes.txt", false);
    ASSERT_TRUE(file);
    EXPECT_FALSE(file->lastValidIsDirectory);
    EXPECT_EQ(file->displayItems, (Names{root + "/folder/notes.txt"}));
    // For a file, the watch stays on the folder that holds it.
    EXPECT_EQ(watcher->watchedURL(), root + "/folder");

    live.process(root + "/folder/Documents", false);
    EXPECT_EQ(watcher->watchedURL(), root + "/folder/Documents");
    live.stopWatching();
    EXPECT_FALSE(watcher->watchedURL());
    // Stopping ends the watch but doesn't forget which folder is current.
    EXPECT_EQ(live.currentDirectory(), root + "/folder/Documents");
}

TEST_F(LiveFixture, AVolumeIsReachedAndShownByItsNameAtTheRoot)
{
    // The first component is matched against volume names, ignoring case, so "/backup" leads to
    // the folder under media.
    auto result = live.process("/backup/pho", false);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->displayItems, (Names{backup + "/Photos"}));
    // The items keep their real paths, while the suggestion writes the volume by name at the root
    // and ends a folder with a slash.
    EXPECT_EQ(result->displaySuggestion(), "/Backup/Photos/");
    // The typed characters keep their case and just the rest is added: "/backup/pho" gains "tos/".
    EXPECT_EQ(result->displaySuggestionMatchingInputCase(), "/backup/pho" "tos/");
    EXPECT_EQ(live.dropVolumes(backup + "/Photos"), "/Backup/Photos");
    // A volume's path is replaced at a whole component; sharing its first letters isn't enough.
    EXPECT_EQ(live.dropVolumes(root + "/media/Backupper"), root + "/media/Backupper");

    auto top = live.process("/", false);
    ASSERT_TRUE(top);
    ASSERT_FALSE(top->displayItems.empty());
    // Volumes come ahead of the root's other entries, and "/" itself, though the callback names it
    // first, doesn't lead the list.
    EXPECT_EQ(top->displayItems.front(), backup);
    EXPECT_EQ(top->displaySuggestion(), "/");
    EXPECT_TRUE(top->displayWordsToHighlight.empty());
}

TEST_F(LiveFixture, OddNamesAreListedWithTheirOwnBytes)
{
    const std::string odd = root + "/folder/two\nlines";
    const std::string bad = root + "/folder/bad\xff\xfe";
    std::ofstream(odd) << "x";
    std::ofstream(bad) << "x";
    // The text "li" appears after the newline, so matching must not stop at the first line of the
    // name.
    auto matching = live.process(root + "/folder/li", false);
    ASSERT_TRUE(matching);
    EXPECT_EQ(matching->displayItems, (Names{odd}));
    matching = live.process(root + "/folder/bad", false);
    ASSERT_TRUE(matching);
    EXPECT_EQ(matching->displayItems, (Names{bad}));
    // The path decides and the text is what changes: a folder adds a slash, a file doesn't, and a
    // text already ending in a slash gets no second one.
    EXPECT_EQ(LiveDirectory::addSlashIfDirectory("x", root + "/folder"), "x/");
    EXPECT_EQ(LiveDirectory::addSlashIfDirectory("x", odd), "x");
    EXPECT_EQ(LiveDirectory::addSlashIfDirectory("x/", root + "/gone"), "x/");
}

TEST_F(LiveFixture, AFolderRemovedWhileShownMovesTheListingUp)
{
    ASSERT_TRUE(live.process(root + "/folder/Pseudo", false));
    fs::remove(tree.path / "folder" / "Pseudo");
    // With the folder gone, the same text is a partial name looked up in the parent.
    auto result = live.process(root + "/folder/Pseudo", false);
    EXPECT_FALSE(result); // nothing of that name left in its folder
    EXPECT_TRUE(live.process(root + "/folder/Ps", false) == std::nullopt);
}

// As root, permission bits stop no read: the listing runs in a child that has dropped to an unprivileged
// user, for whom the folder can be passed through but not read.
TEST_F(LiveFixture, AnUnreadableFolderListsAsEmpty)
{
    const auto passOnly = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
    // The top folder must let others pass through, or the child couldn't reach "folder" at all.
    fs::permissions(tree.path, fs::perms::owner_all | passOnly, fs::perm_options::replace);
    fs::permissions(tree.path / "folder", passOnly, fs::perm_options::replace);
    // Separate bits let one status report several outcomes: 3 would mean both listed and notShown.
    constexpr int listed = 1, notShown = 2, outOfReach = 4;
    const auto status = tarnivo::testing::runUnprivileged([&] {
        // If a folder further up is closed to this user, the listing would prove nothing, so the
        // test is skipped instead.
        if (::access(root.c_str(), X_OK) != 0)
            return outOfReach;
        return (live.process(root + "/folder/Do", false) ? listed : 0) |
               (live.process(root + "/folder", false) ? 0 : notShown);
    });
    // Restored before the skips below can leave the test, so that the tree can be read and removed
    // in teardown.
    fs::permissions(tree.path / "folder", fs::perms::owner_all, fs::perm_options::replace);
    if (!status)
        GTEST_SKIP() << "cannot drop privileges here";
    if (*status == outOfReach)
        GTEST_SKIP() << "the temporary folder is closed to other users";
    EXPECT_FALSE(*status & listed) << "the unreadable folder listed entries";
    EXPECT_FALSE(*status & notShown) << "the unreadable folder itself was not shown";
    EXPECT_EQ(*status & ~(listed | notShown), 0);
}

namespace {
struct Told final : LiveDirectoryWatcherDelegate {
    int changes = 0;
    void liveDirectoryDidChange() override { ++changes; }
};
} // namespace

TEST_F(LiveFixture, AChangeInTheShownFolderReachesTheWindow)
{
    auto told = std::make_shared<Told>();
    live.directoryWatcher()->delegate = told;
    live.process(root + "/folder/", false);
    // Wait until the watch is in place: a file made before it would go unseen.
    std::ofstream(tree.path / "folder" / "new.txt") << "x";
    // The limit is in real time, because the system reports file changes in real time while the
    // notice's delay runs on the manual clock.
    const auto limit = std::chrono::steady_clock::now() + test::safetyLimit;
    // The file is written anew on each turn, since the watch may start at any moment. Once
    // something is pending, the manual clock is moved on by the full latency; without that the
    // notice would stay queued.
    while (told->changes == 0 && std::chrono::steady_clock::now() < limit) {
        std::ofstream(tree.path / "folder" / "new.txt") << "x";
        if (main.loop->pendingCount() > 0) {
            main.clock->advance(LiveDirectoryWatcher::latency);
            main.loop->runUntilIdle();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Several writes may have fallen within one latency, so exactly 1 also shows they were merged
    // into one notice.
    EXPECT_EQ(told->changes, 1);
}
