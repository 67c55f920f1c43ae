/*
 * Checks how cache files get their names and how a cache moves from the legacy format to SQLite. A
 * free name is looked for beside an existing file, and both the extension correction and the
 * shared upgrade depend on finding one. The format is judged by a file's content, so the cases
 * write real legacy and SQLite files under chosen names. Refused upgrades must leave the index's
 * paths as they were, which is why the cases compare them after each error.
 */
#include "caches/ContentIndexDB.h"
#include "caches/SimpleLMDB.h"
#include "caches/index/ContentIndex.h"
#include "platform/bookmarks/Bookmark.h"
#include "tests/caches_index/CacheRegistryTestSupport.h"

namespace tarnivo {
namespace {

using testing::CacheRegistryFixture;

struct CacheFileNamesTest : CacheRegistryFixture {
    // An empty file is enough to occupy a name.
    void touch(const std::string& name) { testing::writeBytes(folder.path / name, {}); }
    // Saving the document info puts a SQLite file at the given path whatever its extension. The
    // item count serves as a mark by which a test can tell that this file was read.
    void sqliteCache(const std::filesystem::path& file, std::int64_t items)
    {
        ContentIndex index(services, file);
        index.documentInfo.numberOfFSItems = items;
        index.saveDocumentInfo();
    }
};

TEST_F(CacheFileNamesTest, AFreeNameBesideAFile)
{
    const auto beside = folder.path / "Disk.tncache";
    EXPECT_EQ(ContentIndex::availableURL(beside, "tncachedb"), folder.path / "Disk.tncachedb");
    touch("Disk.tncachedb");
    touch("Disk-1.tncachedb");
    EXPECT_EQ(ContentIndex::availableURL(beside, "tncachedb"), folder.path / "Disk-2.tncachedb");
    // With the two files above, this takes the plain name and suffixes 1 to 99. The search ends
    // there and returns nullopt instead of trying 100.
    for (int n = 2; n <= 99; ++n)
        touch("Disk-" + std::to_string(n) + ".tncachedb");
    EXPECT_EQ(ContentIndex::availableURL(beside, "tncachedb"), std::nullopt);
}

TEST_F(CacheFileNamesTest, ALocalFileTakesTheExtensionOfItsFormat)
{
    const auto misnamed = folder.path / "Disk.tncache";
    sqliteCache(misnamed, 3);
    touch("Disk.tncachedb");
    ContentIndex index(services, misnamed);
    index.open();
    EXPECT_FALSE(index.adoptExtensionMatchingFormat()); // open: left alone
    index.close();
    EXPECT_TRUE(index.adoptExtensionMatchingFormat());
    // The plain name is occupied, so the file moves to the first free suffix and the existing file
    // isn't overwritten.
    EXPECT_EQ(index.localDBFile, folder.path / "Disk-1.tncachedb");
    EXPECT_TRUE(ContentIndexDB::looksLikeSQLiteFile(index.localDBFile));
    EXPECT_FALSE(std::filesystem::exists(misnamed));
    EXPECT_FALSE(index.adoptExtensionMatchingFormat()); // already right

    std::filesystem::remove(index.localDBFile);
    EXPECT_FALSE(index.adoptExtensionMatchingFormat()); // no file
}

TEST_F(CacheFileNamesTest, UpgradingASharedCache)
{
    // The result tells whether the chosen file already held a usable cache, not whether the
    // upgrade worked: a new or empty file gives false and still succeeds. Failures are thrown,
    // with the code in the error's cause.
    struct Case {
        const char* name;
        enum { absent, empty, legacy, sqlite, uncreatable } chosen;
        bool expected;
        std::optional<int> errorCode; // the cache is untouched then
    } cases[] = {
        {"new", Case::absent, false, std::nullopt},
        {"empty", Case::empty, false, std::nullopt},
        {"legacy", Case::legacy, false, -3},
        {"upgraded", Case::sqlite, true, std::nullopt},
        {"uncreatable", Case::uncreatable, false, 512},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto dir = folder.path / c.name;
        std::filesystem::create_directories(dir / "local");
        const auto oldLocal = dir / "local" / "Team.tncache";
        legacyFile(oldLocal);
        const auto oldShared = dir / "old.tncache";
        std::filesystem::copy_file(oldLocal, oldShared);
        auto chosen = dir / "Team.tncachedb";
        switch (c.chosen) {
        case Case::absent:
            break;
        case Case::empty:
            testing::writeBytes(chosen, {});
            break;
        case Case::legacy:
            legacyFile(chosen);
            break;
        case Case::sqlite:
            sqliteCache(chosen, 42);
            break;
        case Case::uncreatable:
            // The parent folder doesn't exist, so no file can be created at this path.
            chosen = dir / "no such folder" / "Team.tncachedb";
            break;
        }
        ContentIndex index(services, oldLocal, std::nullopt, std::nullopt, oldShared);
        const auto bookmarkBefore = index.remoteDBBookmark;
        try {
            EXPECT_EQ(index.upgradeSharedCache(chosen), c.expected);
            // Reached only when nothing was thrown, so a case that expects an error fails here.
            EXPECT_FALSE(c.errorCode);
        } catch (const ContentIndexError& error) {
            // Both optionals are dereferenced on the next line, so this must stop the test if
            // either is empty.
            ASSERT_TRUE(c.errorCode && error.cause) << error.what();
            EXPECT_EQ(error.cause->code, *c.errorCode);
            EXPECT_EQ(index.localDBFile, oldLocal);
            EXPECT_EQ(index.remoteDBFile, oldShared);
            EXPECT_EQ(index.remoteDBBookmark, bookmarkBefore);
            EXPECT_TRUE(std::filesystem::exists(oldLocal));
            continue;
        }
        EXPECT_EQ(index.localDBFile, dir / "local" / "Team.tncachedb");
        EXPECT_FALSE(std::filesystem::exists(oldLocal));
        EXPECT_EQ(index.remoteDBFile, chosen);
        ASSERT_TRUE(index.remoteDBBookmark);
        EXPECT_EQ(*Bookmark::resolve(*index.remoteDBBookmark), chosen);
        // Joining an existing cache takes over its information, hence the 42 items and a clean
        // state. Starting from a new or empty file leaves the index dirty with no local file yet,
        // so its content still has to be built.
        EXPECT_EQ(index.documentInfo.isDirty, !c.expected);
        if (c.expected)
            EXPECT_EQ(index.documentInfo.numberOfFSItems, 42);
        else
            EXPECT_FALSE(std::filesystem::exists(index.localDBFile));
    }
}

TEST_F(CacheFileNamesTest, AnUpgradeThatCannotFinishChangesNothing)
{
    const auto oldLocal = folder.path / "Team.tncache";
    legacyFile(oldLocal);
    // n = 0 takes the plain name and the rest take suffixes 1 to 99, so no local name is left
    // although the chosen shared file is valid.
    for (int n = 0; n <= 99; ++n)
        touch(n == 0 ? "Team.tncachedb" : "Team-" + std::to_string(n) + ".tncachedb");
    const auto chosen = folder.path / "shared" / "Team.tncachedb";
    std::filesystem::create_directories(chosen.parent_path());
    sqliteCache(chosen, 1);
    ContentIndex index(services, oldLocal);
    try {
        index.upgradeSharedCache(chosen);
        ADD_FAILURE() << "no error";
    } catch (const ContentIndexError& error) {
        // The message gives the plain name, not the last suffix tried.
        EXPECT_EQ(error.cause, (Error{"NSCocoaErrorDomain", 512, "Couldn't create \u201cTeam.tncachedb\u201d."}));
    }
    EXPECT_EQ(index.localDBFile, oldLocal);
    EXPECT_FALSE(index.isShared());

    // An open engine would go on with the replaced file.
    std::filesystem::remove(folder.path / "Team-99.tncachedb");
    // Freeing one name first removes the earlier cause of failure, so EBUSY can come only from the
    // index being open.
    index.open();
    try {
        index.upgradeSharedCache(chosen);
        ADD_FAILURE() << "no error";
    } catch (const ContentIndexError& error) {
        EXPECT_EQ(error.cause->code, EBUSY);
    }
    index.close();
    EXPECT_EQ(index.localDBFile, oldLocal);
    EXPECT_FALSE(index.isShared());
}

} // namespace
} // namespace tarnivo
