/*
 * Pins down the rules of an in-memory cache of folder listings for one volume, and of the manager
 * that keeps one such cache per volume key. Listings go in through addDirectoryContents or
 * recordListing, name searches read them back through candidates, and evictToFit shrinks the cache
 * while totalBytes keeps a size estimate. Two tests compare that estimate with one from a freshly
 * filled cache, so bytes leaked or counted twice on relisting show up. Rules that depend on age
 * run on a ManualClock.
 */
#include "search/fs/FSCILive.h"
#include "search/fs/FSCILiveManager.h"

#include "core/OperationQueue.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tarnivo {
namespace {

// A trailing slash tells folders from files, and sorting frees the expected lists from the cache's
// own order.
std::vector<std::string> paths(const std::vector<FSCILive::Candidate>& candidates)
{
    std::vector<std::string> all;
    for (const auto& c : candidates)
        all.push_back(c.path + (c.isDirectory ? "/" : ""));
    std::sort(all.begin(), all.end());
    return all;
}

// Accepting each name turns candidates into a dump of the cached content, apart from the root
// folder, which is not a candidate.
const auto everyName = [](std::string_view) { return true; };

// An empty root costs 48. The file "a.txt" adds 9, its five letters and 4 more, which gives 57;
// the folder "Docs" adds 60, which gives 117. The second listing names "a.txt" again without
// counting it twice.
TEST(FSCILive, EstimateFollowsEveryChange)
{
    auto clock = std::make_shared<ManualClock>();
    FSCILive cache("/Volumes/Data", "Data 100 ext4", clock);
    EXPECT_EQ(cache.totalBytes(), 48u);
    cache.addDirectoryContents("/Volumes/Data", {"a.txt"}, {});
    EXPECT_EQ(cache.totalBytes(), 57u);
    cache.addDirectoryContents("/Volumes/Data", {"a.txt"}, {"Docs"});
    EXPECT_EQ(cache.totalBytes(), 117u);
    cache.evictToFit(60);
    EXPECT_EQ(cache.totalBytes(), 57u);
    EXPECT_EQ(cache.folderCount(), 1u);
    cache.evictToFit(0); // the root stays
    EXPECT_EQ(cache.folderCount(), 1u);
}

// An empty list means the volume root itself, while no value means a path outside the volume.
// "/Volumes/DataX" begins with the same text as the root but is another name, so a bare prefix
// test would get it wrong.
TEST(FSCILive, RelativeComponentsGoByWholeNames)
{
    FSCILive cache("/Volumes/Data", "k");
    EXPECT_EQ(cache.relativeComponents("/Volumes/Data"), std::vector<std::string>{});
    EXPECT_EQ(cache.relativeComponents("/Volumes/Data/a//b/"), (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(cache.relativeComponents("/Volumes/DataX/a"));
    EXPECT_FALSE(cache.relativeComponents("/Volumes"));

    FSCILive root("/", "root");
    EXPECT_EQ(root.relativeComponents("/"), std::vector<std::string>{});
    EXPECT_EQ(root.relativeComponents("/home/me"), (std::vector<std::string>{"home", "me"}));
    EXPECT_FALSE(root.relativeComponents("home"));
}

// Joining "/" and "home" must not give "//home". "me" was in no listing; recording "/home/me" adds
// it below "home".
TEST(FSCILive, RootVolumePathsHaveOneSlash)
{
    FSCILive root("/", "root");
    root.addDirectoryContents("/", {"top.txt"}, {"home"});
    root.addDirectoryContents("/home/me", {"notes"}, {});
    EXPECT_EQ(paths(root.candidates(everyName)),
              (std::vector<std::string>{"/home/", "/home/me/", "/home/me/notes", "/top.txt"}));
}

TEST(FSCILive, RecordingAFolderAgainReplacesItsNames)
{
    FSCILive cache("/v", "k");
    cache.addDirectoryContents("/v", {"a", "b"}, {"old", "kept"});
    cache.addDirectoryContents("/v/old", {"deep"}, {"deeper"});
    cache.addDirectoryContents("/v/kept", {"k1"}, {});
    const std::size_t before = cache.totalBytes();

    cache.addDirectoryContents("/v", {"a", "b"}, {"old", "kept"});
    EXPECT_EQ(cache.totalBytes(), before);

    // "old" is missing from the new listing, so its whole subtree goes with it, "deep" and
    // "deeper" included. "kept" is named again and keeps "k1".
    cache.addDirectoryContents("/v", {"b", "c"}, {"kept"});
    EXPECT_EQ(paths(cache.candidates(everyName)),
              (std::vector<std::string>{"/v/b", "/v/c", "/v/kept/", "/v/kept/k1"}));
    FSCILive fresh("/v", "k");
    fresh.addDirectoryContents("/v", {"b", "c"}, {"kept"});
    fresh.addDirectoryContents("/v/kept", {"k1"}, {});
    EXPECT_EQ(cache.totalBytes(), fresh.totalBytes());
    EXPECT_EQ(cache.folderCount(), 2u);
}

// A crawl's listing comes in the file system's order; the cache answers in it and keeps names in
// its own.
TEST(FSCILive, ARelistingKeepsTheFoldersStillThere)
{
    FSCILive cache("/v", "k");
    // Returns one ID per listed folder, in the order of the listing, repeats included.
    const auto record = [&](const std::vector<std::string_view>& folders) {
        FSCILive::FolderContents contents;
        for (const std::string_view name : folders)
            contents.addFolder(name);
        return cache.recordListing("/v", FSCILive::rootID, std::move(contents));
    };
    const auto first = record({"m", "b", "x"});
    ASSERT_EQ(first.size(), 3u);
    // "x" and "m" keep their old IDs at their new places, "b" is dropped, and "a", listed twice,
    // becomes one folder whose ID appears twice.
    const auto second = record({"z", "x", "a", "m", "a"});
    ASSERT_EQ(second.size(), 5u);
    EXPECT_EQ(second[1], first[2]);
    EXPECT_EQ(second[3], first[0]);
    EXPECT_EQ(second[4], second[2]); // one folder listed twice
    EXPECT_LT(second[0], second[2]); // new folders numbered as listed
    EXPECT_EQ(cache.folder("/v/z")->id, second[0]);
    EXPECT_FALSE(cache.folder("/v/b"));
    std::vector<std::string> found;
    for (const auto& candidate : cache.candidates(everyName))
        found.push_back(candidate.path);
    EXPECT_EQ(found, (std::vector<std::string>{"/v/a", "/v/m", "/v/x", "/v/z"}));
    FSCILive fresh("/v", "k");
    fresh.addDirectoryContents("/v", {}, {"a", "m", "x", "z"});
    EXPECT_EQ(cache.totalBytes(), fresh.totalBytes());
    EXPECT_EQ(cache.folderCount(), 5u);
}

TEST(FSCILive, OneListingBufferServesFolderAfterFolder)
{
    FSCILive cache("/v", "k");
    FSCILive::FolderContents contents;
    contents.addFile("first.txt");
    contents.addFolder("sub");
    // Passed without a move, so the buffer stays usable. Without clear before the next folder, the
    // names of the last one would be recorded there too.
    cache.recordListing("/v", FSCILive::rootID, contents);
    contents.clear();
    contents.addFile(std::string(2 << 20, 'x')); // more than a buffer keeps
    cache.recordListing("/v/sub", std::nullopt, contents);
    contents.clear();
    contents.addFile("second.txt");
    const auto childIDs = cache.recordListing("/v/sub", std::nullopt, contents);
    EXPECT_TRUE(childIDs.empty());
    EXPECT_EQ(paths(cache.candidates(everyName)), (std::vector<std::string>{"/v/first.txt", "/v/sub/", "/v/sub/second.txt"}));
}

TEST(FSCILive, RecordingAnUnseenPathCreatesTheFoldersOnTheWay)
{
    FSCILive cache("/v", "k");
    cache.addDirectoryContents("/v/a/b/c", {"f"}, {});
    EXPECT_EQ(paths(cache.candidates(everyName)),
              (std::vector<std::string>{"/v/a/", "/v/a/b/", "/v/a/b/c/", "/v/a/b/c/f"}));
    cache.addDirectoryContents("/elsewhere/x", {"f"}, {});
    EXPECT_EQ(cache.folderCount(), 4u);
}

// A file carries the ID of the folder that holds it, a folder its own ID.
TEST(FSCILive, CandidatesCarryTheirFolder)
{
    FSCILive cache("/v", "k");
    cache.addDirectoryContents("/v", {"alpha.txt", "beta"}, {"alphaDir"});
    const auto found = cache.candidates([](std::string_view name) { return name.starts_with("alpha"); });
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].path, "/v/alpha.txt");
    EXPECT_FALSE(found[0].isDirectory);
    EXPECT_EQ(found[0].folderID, FSCILive::rootID);
    EXPECT_EQ(found[1].path, "/v/alphaDir");
    EXPECT_TRUE(found[1].isDirectory);
    EXPECT_EQ(cache.folder("/v/alphaDir")->id, found[1].folderID);
}

// Names tested on helper threads come out as on one thread: same candidates, same order.
TEST(FSCILive, CandidatesTestedTogetherKeepTheirOrder)
{
    FSCILive cache("/v", "k");
    std::vector<std::string> top;
    for (int i = 0; i < 3000; ++i)
        top.push_back("f" + std::to_string(i));
    cache.addDirectoryContents("/v", {"alpha-top"}, std::vector<std::string_view>(top.begin(), top.end()));
    for (const std::string& folder : top)
        cache.addDirectoryContents("/v/" + folder, {"alpha-" + folder, "beta"}, {});
    const auto alpha = [](std::string_view name) { return name.starts_with("alpha"); };
    const auto alone = cache.candidates(alpha);
    // One match in the root and one in each of the 3000 folders; "beta" and the folder names "f0"
    // to "f2999" do not pass.
    ASSERT_EQ(alone.size(), 3001u);
    OperationQueue helpers(3);
    const auto together = cache.candidates(alpha, &helpers, 3);
    ASSERT_EQ(together.size(), alone.size());
    for (std::size_t i = 0; i < alone.size(); ++i) {
        EXPECT_EQ(together[i].path, alone[i].path);
        EXPECT_EQ(together[i].folderID, alone[i].folderID) << alone[i].path;
    }
}

// "old" and "hit" date from time 0, the young leaves from time 10, and "hit" alone has a recorded
// hit. The leaves go in the order "old", "young1", "young2", "hit": score decides before age, as
// "hit" outlives the younger leaves.
TEST(FSCILive, EvictionTakesLeavesByScoreThenAgeThenTableOrder)
{
    auto clock = std::make_shared<ManualClock>();
    FSCILive cache("/v", "k", clock);
    cache.addDirectoryContents("/v", {}, {"p"});
    cache.addDirectoryContents("/v/p", {}, {"old", "hit"});
    clock->advance(10.0);
    // "p" must be named again, or this listing would drop it together with "old" and "hit".
    cache.addDirectoryContents("/v", {}, {"p", "young1", "young2"});
    cache.recordHits({cache.folder("/v/p/hit")->id});

    // One leaf over budget: the oldest never-hit leaf goes.
    cache.evictToFit(cache.totalBytes() - 1);
    // A target one byte below the current size forces out one leaf, since a leaf frees more than a
    // byte.
    EXPECT_FALSE(cache.folder("/v/p/old"));
    EXPECT_TRUE(cache.folder("/v/young1"));

    // Equal score and age: table order.
    cache.evictToFit(cache.totalBytes() - 1);
    EXPECT_FALSE(cache.folder("/v/young1"));
    EXPECT_TRUE(cache.folder("/v/young2"));
    EXPECT_TRUE(cache.folder("/v/p/hit"));

    // The hit leaf goes last; a folder with children is never taken, so "p" only after "hit".
    cache.evictToFit(cache.totalBytes() - 1);
    EXPECT_FALSE(cache.folder("/v/young2"));
    EXPECT_TRUE(cache.folder("/v/p/hit"));
    cache.evictToFit(cache.totalBytes() - 1);
    EXPECT_FALSE(cache.folder("/v/p/hit"));
    EXPECT_TRUE(cache.folder("/v/p"));
    cache.evictToFit(48);
    EXPECT_EQ(cache.folderCount(), 1u);
    EXPECT_EQ(cache.totalBytes(), 48u);
}

// An update is due when none has finished or the last finished one is old enough: 30 seconds is
// too soon, 61 is enough. While one runs, no other is due.
TEST(FSCILive, UpdatePacing)
{
    auto clock = std::make_shared<ManualClock>();
    FSCILive cache("/v", "k", clock);
    EXPECT_TRUE(cache.needsUpdates());
    cache.beginUpdates();
    EXPECT_FALSE(cache.needsUpdates());
    cache.finaliseUpdate(true); // canceled: still needs one
    EXPECT_TRUE(cache.needsUpdates());
    cache.beginUpdates();
    cache.finaliseUpdate(false);
    clock->advance(30.0);
    EXPECT_FALSE(cache.needsUpdates());
    clock->advance(31.0);
    EXPECT_TRUE(cache.needsUpdates());
    cache.beginUpdates();
    clock->advance(3600.0);
    EXPECT_FALSE(cache.needsUpdates()); // during an update, however old the last one
}

TEST(FSCILiveManager, CachesByVolumeKeyAndDropsUnusedOnes)
{
    auto clock = std::make_shared<ManualClock>();
    // Maps a path to its volume's root and key; the root becomes the cache's diskURL, and paths
    // with the same key share a cache.
    FSCILiveManager manager(clock, [](const std::string& path) -> FSCILiveManager::Volume {
        if (path.starts_with("/unreadable"))
            return {"/unreadable", ""};
        if (path.starts_with("/v"))
            return {"/v", "v 1 ext4"};
        return {"/", "root 2 ext4"};
    });
    EXPECT_FALSE(manager.liveCache("/v/a", false));
    const auto cache = manager.liveCache("/v/a", true);
    ASSERT_TRUE(cache);
    EXPECT_EQ(cache->diskURL, "/v");
    EXPECT_EQ(manager.liveCache("/v/b/c", false), cache);
    EXPECT_FALSE(manager.liveCache("/unreadable/x", true));
    const auto root = manager.liveCache("/home", true);
    EXPECT_EQ(manager.allCaches().size(), 2u);

    clock->advance(3000.0);
    // Age counts from the last use. At the purge "/v" has been idle for 3601 seconds and the root
    // for 601, so the former goes and the latter stays.
    root->candidates(everyName); // a search uses it
    clock->advance(601.0);
    manager.purgeByDate(clock->now(), FSCILiveManager::staleInterval);
    EXPECT_FALSE(manager.liveCache("/v/a", false));
    EXPECT_EQ(manager.liveCache("/home", false), root);
}

TEST(FSCILiveManager, TrimsEveryCacheToTheBudget)
{
    FSCILiveManager manager(Clock::shared(), [](const std::string& path) -> FSCILiveManager::Volume {
        return {path.substr(0, 2), path.substr(0, 2)};
    });
    for (const std::string volume : {"/a", "/b"}) {
        const auto cache = manager.liveCache(volume, true);
        // Fifty folders put each cache well over 1000 bytes, as a single folder added 60 in the
        // first test.
        for (int i = 0; i < 50; ++i)
            cache->addDirectoryContents(volume + "/d" + std::to_string(i), {"file"}, {});
    }
    manager.purgeBySize(1000);
    for (const auto& cache : manager.allCaches())
        EXPECT_LE(cache->totalBytes(), 1000u);
}

} // namespace
} // namespace tarnivo
