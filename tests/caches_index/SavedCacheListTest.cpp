/*
 * Checks how ContentIndexManager keeps its list of caches in a DefaultsStore. A test puts JSON
 * text under one of three keys and constructs a manager, whose constructor does the loading,
 * converting and importing. The results are then read from indexes(), from the text now stored and
 * from the files on disk. A second manager on the same defaults plays the part of the next launch.
 */
#include "caches/ContentIndexDB.h"
#include "caches/SimpleLMDB.h"
#include "caches/index/ContentIndex.h"
#include "caches/index/ContentIndexManager.h"
#include "core/DefaultsStore.h"
#include "tests/caches_index/CacheRegistryTestSupport.h"

#include <nlohmann/json.hpp>

namespace tarnivo {
namespace {

using testing::CacheRegistryFixture;
using Tag = Preferences::CachingUpdatesTag;

struct SavedCacheListTest : CacheRegistryFixture {
    DefaultsStore defaults{folder.path / "defaults.json"};

    // A minimal record: it has no uuidString and no targetURL, so a manager that opens it has to
    // supply a fresh id.
    nlohmann::json record(const std::string& name, const std::filesystem::path& local)
    {
        return {{"displayName", name}, {"localDBFilePath", local.string()}, {"updatesEvery", 500}, {"indexMode", 0}};
    }
    void store(const char* key, const std::vector<nlohmann::json>& list)
    {
        defaults.set(key, nlohmann::json(list).dump());
    }
    nlohmann::json stored(const char* key) { return nlohmann::json::parse(*defaults.string(key)); }
};

TEST_F(SavedCacheListTest, AListSavedAndLoadedAgainGivesTheSameCaches)
{
    std::vector<std::tuple<Uuid, std::string, std::optional<std::filesystem::path>, Tag>> saved;
    {
        ContentIndexManager registry(services, false, defaults);
        const auto photos = makeFolder("Photos");
        const auto first = registry.newIndex(photos, folder.path / "Photos.tncachedb", std::nullopt);
        first->updatesEvery = Tag::fortnight;
        registry.newIndex(makeFolder("Music"), folder.path / "Music.tncachedb", std::nullopt);
        registry.save();
        for (const auto& index : registry.indexes())
            saved.emplace_back(index->id, index->displayName, index->targetURL, index->updatesEvery);
    }
    const auto text = *defaults.string("SavedIndexInfoV2");
    // The target is stored as a file URL ending in a slash. Searching the raw text also requires
    // the slashes to be unescaped in the JSON.
    EXPECT_NE(text.find("\"targetURL\":\"file://" + (folder.path / "Photos").string() + "/\""), std::string::npos);
    // Ids are saved with uppercase hex digits, although Uuid::toString() gives lowercase ones.
    EXPECT_EQ(stored("SavedIndexInfoV2")[0]["uuidString"].get<std::string>().find_first_of("abcdef"), std::string::npos);

    ContentIndexManager again(services, false, defaults);
    ASSERT_EQ(again.indexes().size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const auto& index = *again.indexes()[i];
        EXPECT_EQ(std::tuple(index.id, index.displayName, index.targetURL, index.updatesEvery), saved[i]);
        ASSERT_TRUE(index.targetBookmark);
    }
    EXPECT_EQ(*defaults.string("SavedIndexInfoV2"), text); // nothing asked for a new save
}

TEST_F(SavedCacheListTest, RecordsOpenAsTheirFieldsSay)
{
    auto noID = record("NoID", folder.path / "a.tncachedb");
    auto odd = record("Odd", folder.path / "b.tncachedb");
    odd["updatesEvery"] = 250;
    odd["uuidString"] = "0F8FAD5B-D9CB-469F-A165-70867728950E";
    store("SavedIndexInfoV2", {noID, odd});
    ContentIndexManager registry(services, false, defaults);
    ASSERT_EQ(registry.indexes().size(), 2u);
    EXPECT_EQ(registry.indexes()[1]->updatesEvery, Tag::week);
    EXPECT_EQ(registry.indexes()[1]->id.toString(), "0f8fad5b-d9cb-469f-a165-70867728950e");
    // The fresh id reached the saved list.
    const auto list = stored("SavedIndexInfoV2");
    // If the id were not saved, the same cache would get a different one at each launch.
    EXPECT_EQ(Uuid::fromString(list[0]["uuidString"].get<std::string>()), registry.indexes()[0]->id);
}

// One wrong field, text cut off, an object instead of a list, or an entry that is no object: each
// rejects the whole list. The stored text must survive, so the constructor may not save its empty
// registry over it.
TEST_F(SavedCacheListTest, ADamagedListLeavesTheRegistryEmptyAndTheTextInPlace)
{
    auto bad = record("Bad", folder.path / "a.tncachedb");
    bad["indexMode"] = 3;
    for (const std::string& text : {nlohmann::json::array({bad}).dump(), std::string("[{\"displayName\":"),
                                    std::string("{}"), std::string("[1]")}) {
        defaults.set("SavedIndexInfoV2", text);
        ContentIndexManager registry(services, false, defaults);
        EXPECT_TRUE(registry.indexes().empty()) << text;
        EXPECT_EQ(defaults.string("SavedIndexInfoV2"), text);
    }
}

// An .opening file beside a cache marks an opening that never finished. The cache is then moved to
// .corrupt, replacing the older file there (x instead of old), the marker goes, and a new cache is
// made at the original path.
TEST_F(SavedCacheListTest, ACacheWhoseOpeningCrashedIsQuarantined)
{
    const auto photos = folder.path / "Photos.tncachedb";
    testing::writeBytes(photos, {'x'});
    testing::writeBytes(folder.path / "Photos.tncachedb.opening", {});
    testing::writeBytes(folder.path / "Photos.tncachedb.corrupt", {'o', 'l', 'd'});
    store("SavedIndexInfoV2", {record("Photos", photos)});

    ContentIndexManager registry(services, false, defaults);
    ASSERT_EQ(registry.indexes().size(), 1u);
    EXPECT_EQ(testing::readBytes(folder.path / "Photos.tncachedb.corrupt"), std::vector<std::uint8_t>{'x'});
    EXPECT_FALSE(std::filesystem::exists(folder.path / "Photos.tncachedb.opening"));
    EXPECT_TRUE(ContentIndexDB::looksLikeSQLiteFile(photos)); // made anew
    EXPECT_TRUE(stored("SavedIndexInfoV2")[0].contains("uuidString")); // saved again
    EXPECT_EQ(logged("Quarantined corrupt cache Photos.tncachedb -> Photos.tncachedb.corrupt"), 1);
}

TEST_F(SavedCacheListTest, ARecordThatCannotBeOpenedStaysInTheList)
{
    const auto folderInstead = makeFolder("NotAFile.tncachedb");
    store("SavedIndexInfoV2", {record("Broken", folderInstead), record("Fine", folder.path / "Fine.tncachedb")});
    ContentIndexManager registry(services, false, defaults);
    ASSERT_EQ(registry.indexes().size(), 1u);
    EXPECT_EQ(registry.indexes()[0]->displayName, "Fine");
    // An ordinary failure removes the marker again; if it stayed, the next launch would treat the
    // path as a crashed opening.
    EXPECT_FALSE(std::filesystem::exists(folder.path / "NotAFile.tncachedb.opening"));
    registry.save();
    const auto list = stored("SavedIndexInfoV2");
    ASSERT_EQ(list.size(), 2u);
    // Broken came first in the stored list but is saved after the cache that opened, so its
    // position changes from 0 to 1.
    EXPECT_EQ(list[1]["displayName"], "Broken");
}

TEST_F(SavedCacheListTest, ThePreviousListIsConvertedOnce)
{
    const auto missing = folder.path / "Missing.tncache";
    const auto sqlite = folder.path / "Current.tncachedb";
    // The temporary is dropped at once; it serves to leave a current-format file on disk.
    ContentIndex{services, sqlite};
    const auto legacy = folder.path / "A.tncache";
    legacyFile(legacy);
    store("SavedIndexInfo", {record("Missing", missing), record("Current", sqlite), record("A", legacy)});

    ContentIndexManager registry(services, false, defaults);
    std::vector<std::string> paths;
    for (const auto& each : stored("SavedIndexInfoV2"))
        paths.push_back(each["localDBFilePath"]);
    const auto copy = folder.path / "A-1.tncache";
    EXPECT_EQ(paths, (std::vector<std::string>{(folder.path / "Missing.tncachedb").string(), sqlite.string(),
                                               copy.string()}));
    EXPECT_EQ(testing::readBytes(copy), testing::readBytes(legacy));
    // Current leaves the old list because its file is used as it is. Missing and A stay, since the
    // new list gives them other paths: Missing.tncachedb, and the copy A-1.tncache. No file is
    // named by both lists.
    EXPECT_EQ(stored("SavedIndexInfo"), (nlohmann::json{record("Missing", missing), record("A", legacy)}));
    ASSERT_EQ(registry.indexes().size(), 3u);

    // A second launch finds the new list and leaves both alone.
    const auto newList = *defaults.string("SavedIndexInfoV2");
    const auto oldList = *defaults.string("SavedIndexInfo");
    ContentIndexManager again(services, false, defaults);
    EXPECT_EQ(*defaults.string("SavedIndexInfo"), oldList);
    // A second conversion would have copied A.tncache again under the next free number.
    EXPECT_FALSE(std::filesystem::exists(folder.path / "A-2.tncache"));
    EXPECT_EQ(again.indexes().size(), 3u);
    (void)newList;
}

TEST_F(SavedCacheListTest, TheOldestListIsImportedOnlyBesideASavedList)
{
    const auto dir = xdg.dir("data") / "tarnivo";
    std::filesystem::create_directories(dir);
    testing::writeBytes(dir / "old.cache", {1});
    const auto photos = makeFolder("Photos");
    const nlohmann::json oldest(
        {{"id", "1"}, {"cacheFileName", "old.cache"}, {"diskURL", "file:///"}, {"diskKey", "k"},
          {"rootDirectory", "file://" + photos.string() + "/"}, {"contentIndex", true}, {"itemCount", 3},
          {"updatesEvery", 250}});
    store("FSCompactIndexesManagerMetaData", {oldest});
    {
        ContentIndexManager registry(services, false, defaults);
        EXPECT_TRUE(registry.indexes().empty());
        EXPECT_TRUE(defaults.string("FSCompactIndexesManagerMetaData"));
    }
    // The empty braces make an empty vector, stored as the text []. That counts as a saved list,
    // which is what the import was waiting for; before, the oldest list was left alone.
    store("SavedIndexInfoV2", {});
    ContentIndexManager registry(services, false, defaults);
    ASSERT_EQ(registry.indexes().size(), 1u);
    const auto& index = *registry.indexes()[0];
    EXPECT_EQ(index.targetURL, photos);
    EXPECT_EQ(index.updatesEvery, Tag::defaultTiming);
    EXPECT_EQ(index.localDBFile, dir / "old.tncachedb"); // named after the old file
    // The old file and its list are both removed after the import, so it cannot run twice.
    EXPECT_FALSE(std::filesystem::exists(dir / "old.cache"));
    EXPECT_FALSE(defaults.string("FSCompactIndexesManagerMetaData"));
}

TEST_F(SavedCacheListTest, HoldingShiftEmptiesTheListForGood)
{
    store("SavedIndexInfoV2", {record("Photos", folder.path / "Photos.tncachedb")});
    ContentIndexManager registry(services, true, defaults);
    EXPECT_TRUE(registry.indexes().empty());
    EXPECT_EQ(defaults.string("SavedIndexInfoV2"), "[]");
    // Opening a cache creates its file, so its absence shows that the record was dropped without
    // being opened. The key itself stays, holding an empty list.
    EXPECT_FALSE(std::filesystem::exists(folder.path / "Photos.tncachedb"));
}

} // namespace
} // namespace tarnivo
