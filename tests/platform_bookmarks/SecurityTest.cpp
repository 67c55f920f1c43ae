/*
 * Checks which bookmarks cover a path, and how bookmarks are added, stored and loaded again.
 * Coverage is tested on plain lists of paths, under a Linux and a macOS profile. The other tests
 * build one Security object after another over the same store, each playing a launch of the
 * program, so what the later one knows has come through the stored array. A later object calls
 * startup() before its locations are read, as that call loads them.
 */
#include "platform/bookmarks/Security.h"

#include "platform/bookmarks/Bookmark.h"
#include "tests/core/UtilsTestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace tarnivo {
namespace {

namespace fs = std::filesystem;
using Paths = std::vector<std::string>;

// The order of the members matters: the store's file lies in the temporary folder, so root has to
// be built first.
struct SecurityFixture {
    test::TempFolder root;
    DefaultsStore store{root.path / "defaults.json"};

    std::string folder(const std::string& relative)
    {
        fs::create_directories(root.path / relative);
        return (root.path / relative).string();
    }
    // Without a stored array the count is 0.
    std::size_t storedCount() const { return store.array(Security::defaultsKey).value_or(DefaultsValue::array()).size(); }
};

TEST(Security, CoverageGoesByWholePathComponents)
{
    const PathProfile linux = PathProfile::linuxProfile({"/"});
    struct Case {
        Paths bookmarked;
        std::string path;
        Paths holders;
    };
    // The holders are listed in the expected order. In the fourth case the bookmark for the path
    // itself comes first and then again among all that hold it, so two bookmarks give three
    // entries.
    const std::vector<Case> cases{
        {{"/home/me"}, "/home/me/Documents", {"/home/me"}},
        {{"/home/me/Documents"}, "/home/me", {}},
        {{"/home/me/Doc"}, "/home/me/Documents", {}}, // a text prefix only
        {{"/home/me", "/home/me/Documents/"}, "/home/me/Documents", {"/home/me/Documents/", "/home/me", "/home/me/Documents/"}},
        {{"/"}, "/srv/x", {"/"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Security::searchURLs(c.bookmarked, c.path, linux), c.holders) << c.path;

    // With a named boot volume each bookmark also counts in its boot-volume form.
    const PathProfile mac = PathProfile::macOSProfile("Macintosh HD", "/Users/me");
    EXPECT_EQ(Security::searchURLs({"/Users/me"}, "/Volumes/Macintosh HD/Users/me/Downloads", mac),
              Paths{"/Volumes/Macintosh HD/Users/me"});
    // Once both are in boot-volume form, the bookmark and the path are the same folder, so it
    // appears twice, as the exact match and as a holder.
    EXPECT_EQ(Security::searchURLs({"/System/Volumes/Data/Users/me"}, "/Volumes/Macintosh HD/Users/me", mac),
              (Paths{"/Volumes/Macintosh HD/Users/me", "/Volumes/Macintosh HD/Users/me"}));
}

TEST(Security, ChosenFoldersAreBookmarkedUnlessABookmarkHoldsThem)
{
    SecurityFixture f;
    Security security(f.store);
    const std::string me = f.folder("me"), docs = f.folder("me/Documents"), doc = f.folder("Doc"),
                      documents = f.folder("Documents");
    // docs comes before me and gets a bookmark of its own; its repeat is already held. Doc and
    // Documents lie beside me and are held by neither. Six paths thus give four bookmarks.
    security.addScopedURLsSuppliedByOpenPanel({docs, me, docs, doc, documents, (f.root.path / "missing").string()});
    EXPECT_EQ(security.bookmarkedLocations(), (Paths{docs, me, doc, documents}));
    EXPECT_EQ(f.storedCount(), 4u); // a folder that can't be read gets none
    // Scoped are as many paths as were supplied, with the repeated and the missing one counted.
    EXPECT_EQ(security.currentlyScoped().size(), 6u);

    // The next launch loads them and starts access only for a holder of "/".
    Security next(f.store);
    next.startup(false);
    EXPECT_EQ(next.bookmarkedLocations(), (Paths{docs, me, doc, documents}));
    EXPECT_TRUE(next.currentlyScoped().empty());
    // Both docs and me hold this path, but access is started for docs alone.
    EXPECT_TRUE(next.startAccessKnownLocation(docs + "/x"));
    EXPECT_EQ(next.currentlyScoped(), Paths{docs});
    EXPECT_FALSE(next.startAccessKnownLocation(f.root.path / "elsewhere"));
}

TEST(Security, StaleBookmarksLeaveTheStoreAndShiftForgetsAll)
{
    SecurityFixture f;
    const std::string kept = f.folder("kept"), gone = f.folder("gone"), replaced = f.folder("replaced");
    {
        Security security(f.store);
        security.addScopedURLsSuppliedByOpenPanel({kept, gone, replaced});
    }
    DefaultsValue stored = *f.store.array(Security::defaultsKey);
    stored.push_back("not data");                                                   // kept, ignored
    stored.push_back(DefaultsValue::binary(DefaultsData{'x', 'y'}));                // unreadable: kept
    f.store.set(Security::defaultsKey, stored);
    fs::remove(gone);
    // Made while the old folder still exists, so the two can't have the same inode; after the
    // removal the freed number might be given out again.
    const std::string other = f.folder("other");
    fs::remove(replaced);
    fs::rename(other, replaced); // the same path, another inode

    Security security(f.store);
    security.startup(false);
    EXPECT_EQ(security.bookmarkedLocations(), Paths{kept});
    const DefaultsValue after = *f.store.array(Security::defaultsKey);
    // Five entries were stored. Those of the removed and the replaced folder are dropped, which
    // leaves the kept folder and the two that hold no bookmark.
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(Bookmark::resolve(after[0].get_binary())->string(), kept);
    EXPECT_EQ(after[1], "not data");

    Security shifted(f.store);
    shifted.startup(true);
    // The array is removed as a whole, foreign entries included, and not left behind empty.
    EXPECT_FALSE(f.store.array(Security::defaultsKey));
    EXPECT_TRUE(shifted.bookmarkedLocations().empty());
}

TEST(Security, AccessToTheRootStartsAtLaunchWhenItIsBookmarked)
{
    SecurityFixture f;
    // This object is gone at the end of the statement, so the next one learns of the bookmark from
    // the store.
    Security(f.store).addScopedURLsSuppliedByOpenPanel({"/"});
    Security security(f.store);
    security.startup(false);
    EXPECT_EQ(security.currentlyScoped(), Paths{"/"});
}

} // namespace
} // namespace tarnivo
