/*
 * Exercises ContentIndex through its public calls: opening and closing, choosing a storage format,
 * keeping document information, and turning paths into stored items and back. Tests that touch the
 * disk work in a TempFolder of their own, so no cache file passes between tests. What was saved is
 * read back through storedInfo or a second ContentIndex on the same file, not from the index that
 * wrote it.
 */
#include "caches/index/ContentIndex.h"
#include "caches/SQLiteContentIndexStorage.h"
#include "caches/SimpleLMDB.h"
#include "caches/index/ContentIndexServices.h"
#include "content/ScrivletCommunications.h"
#include "tests/caches/CacheTestSupport.h"
#include "tests/caches_index/CacheBuildTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

namespace tarnivo {
namespace {

using Mode = ContentIndex::ContentIndexMode;

// Uses a storage object of its own, so the answer shows what is in the file and not what an index
// holds in memory. Without stored information the result is an empty string.
std::string storedInfo(const std::filesystem::path& file)
{
    SQLiteContentIndexStorage storage(file);
    auto bytes = storage.loadDocumentInfoJSON();
    storage.close();
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

TEST(ContentIndexTest, NestedOpensShareOneEngineAndALoneCloseIsHarmless)
{
    test::TempFolder folder;
    ContentIndex index(test::realCacheServices(), folder.path / "a.tncachedb");
    index.close(); // never opened
    EXPECT_FALSE(index.isOpen());
    index.open();
    auto* engine = index.storage();
    index.open();
    EXPECT_EQ(index.storage(), engine);
    index.close();
    EXPECT_TRUE(index.isOpen());
    index.close();
    EXPECT_FALSE(index.isOpen());
    EXPECT_EQ(index.storage(), nullptr);
    // Opens are counted, and the count is already zero here. A surplus close must not push it
    // below zero, or the single open that follows would not open the index again.
    index.close();
    index.open();
    EXPECT_TRUE(index.isOpen());
    index.close();
}

// No local file exists before its index is made, so the remote file decides: LMDB content gives
// the legacy format, while SQLite, an empty file or no remote at all gives the current one.
TEST(ContentIndexTest, AMissingLocalFileFollowsTheSharedFilesFormat)
{
    test::TempFolder folder;
    const auto sqliteShared = folder.path / "shared.tncachedb";
    SQLiteContentIndexStorage(sqliteShared).close();
    const auto lmdbShared = folder.path / "shared.tncache";
    {
        SimpleLMDB db;
        db.open(lmdbShared, true);
        db.put(std::string("x"), "g", "k");
        db.close();
    }
    const auto empty = folder.path / "empty";
    testing::writeBytes(empty, {});
    struct Case {
        std::optional<std::filesystem::path> remote;
        bool legacy;
    } cases[] = {{sqliteShared, false}, {lmdbShared, true}, {empty, false}, {std::nullopt, false}};
    // The counter gives local0 to local3, so a file left by one case cannot settle the format for
    // the next.
    int n = 0;
    for (const auto& c : cases) {
        const auto local = folder.path / ("local" + std::to_string(n++));
        ContentIndex index(test::realCacheServices(), local, std::nullopt, std::nullopt, c.remote);
        EXPECT_EQ(index.isOnLegacyLMDBFormat(), c.legacy) << local;
    }
    ContentIndex gone(test::realCacheServices(), folder.path / "gone");
    std::filesystem::remove(folder.path / "gone");
    EXPECT_FALSE(gone.isOnLegacyLMDBFormat());
}

TEST(ContentIndexTest, DocumentInfoIsStoredAsExactJSON)
{
    test::TempFolder folder;
    const auto file = folder.path / "c.tncachedb";
    {
        ContentIndex index(test::realCacheServices(), file);
        index.documentInfo.lastIndexMode = Mode::textDocuments;
        // Seconds are counted from 2001-01-01 00:00 UTC, not from 1970: 819028800 / 86400 is
        // 9479.5 days, hence noon.
        index.documentInfo.lastUpdated = 819028800; // 2026-12-15 12:00:00 UTC
        index.documentInfo.numberOfFSItems = 1234;
        index.documentInfo.suggestedTarget = "/old target"; // no target: not written
        index.saveDocumentInfo();
    }
    EXPECT_EQ(nlohmann::json::parse(storedInfo(file)),
              nlohmann::json::parse(R"({"lastUpdated":819028800,"numberOfFSItems":1234,"lastIndexMode":1,"isDirty":false})"));

    ContentIndex::DocumentInfo info;
    info.suggestedTarget = "/home/me/My Folder";
    info.diskKey = "k";
    EXPECT_EQ(nlohmann::json::parse(info.toJSON())["suggestedTarget"], "file:///home/me/My%20Folder/");
    EXPECT_EQ(ContentIndex::DocumentInfo::fromJSON(info.toJSON()), info);
}

// lastUpdated, lastIndexMode and isDirty are required with the right JSON type, and the mode must
// lie in 0 to 2. Optional fields may be missing or null, but a wrong value such as 1.5 items is
// refused. Unknown keys are ignored.
TEST(ContentIndexTest, DocumentInfoReadingIsStrict)
{
    struct Case {
        const char* json;
        bool readable;
    } cases[] = {
        {R"({"lastUpdated":1.5,"lastIndexMode":2,"isDirty":true})", true},
        {R"({"lastUpdated":1,"lastIndexMode":0,"isDirty":false,"suggestedTarget":null,"diskKey":null,"other":3})", true},
        {R"({"lastUpdated":1,"lastIndexMode":1})", false},
        {R"({"lastIndexMode":1,"isDirty":false})", false},
        {R"({"lastUpdated":1,"lastIndexMode":3,"isDirty":false})", false},
        {R"({"lastUpdated":1,"lastIndexMode":-1,"isDirty":false})", false},
        {R"({"lastUpdated":"1","lastIndexMode":1,"isDirty":false})", false},
        {R"({"lastUpdated":1,"lastIndexMode":1,"isDirty":0})", false},
        {R"({"lastUpdated":1,"lastIndexMode":1,"isDirty":false,"numberOfFSItems":1.5})", false},
        {R"({"lastUpdated":1,"lastIndexMode":1,"isDirty":false,"suggestedTarget":"not a url"})", false},
        {R"({"lastUpdated":1,"lastIndexMode":1,"isDirty":false,"suggestedTarget":"file:///a%2"})", false},
        {R"([1])", false},
        {R"({)", false},
    };
    for (const auto& c : cases) {
        if (c.readable) {
            auto info = ContentIndex::DocumentInfo::fromJSON(c.json);
            EXPECT_FALSE(info.suggestedTarget || info.numberOfFSItems || info.diskKey) << c.json;
        } else
            EXPECT_THROW(ContentIndex::DocumentInfo::fromJSON(c.json), ContentIndexError) << c.json;
    }
}

TEST(ContentIndexTest, CreationFailsOnUnreadableStoredInformation)
{
    test::TempFolder folder;
    const auto file = folder.path / "bad.tncachedb";
    {
        SQLiteContentIndexStorage storage(file);
        storage.saveDocumentInfo(R"({"lastUpdated":1,"lastIndexMode":1})");
        storage.close();
    }
    // The outer parentheses keep the macro from taking the comma inside the braces as a separator
    // between its own arguments.
    EXPECT_THROW((ContentIndex{test::realCacheServices(), file}), ContentIndexError);
}

TEST(ContentIndexTest, ChangeModeSavesOnlyAChange)
{
    test::TempFolder folder;
    const auto file = folder.path / "m.tncachedb";
    ContentIndex index(test::realCacheServices(), file);
    // A new index is already off, so this is no change and the file must hold no information
    // afterwards.
    index.changeMode(Mode::off);
    EXPECT_EQ(storedInfo(file), "");
    index.changeMode(Mode::ocrAndTextDocuments);
    EXPECT_TRUE(index.hasTextContent());
    ContentIndex reread(test::realCacheServices(), file);
    EXPECT_TRUE(reread.documentInfo.isDirty);
    EXPECT_EQ(reread.documentInfo.lastIndexMode, Mode::ocrAndTextDocuments);
}

// The target is /a/b. Paths inside it give only the parts below it; paths outside give all their
// parts. /a/bc/d starts with the same characters as the target but lies outside, so it yields a,
// bc, d.
TEST(ContentIndexTest, PathPartsCompareWholeComponents)
{
    test::TempFolder folder;
    ContentIndex index(test::realCacheServices(), folder.path / "p.tncachedb", std::filesystem::path("/a/b"));
    struct Case {
        const char* url;
        std::vector<std::string> parts;
    } cases[] = {
        {"/a/b", {}}, {"/a/b/", {}}, {"/a/b/c/d", {"c", "d"}}, {"/a/bc/d", {"a", "bc", "d"}}, {"/x/y", {"x", "y"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(index.pathParts(c.url), c.parts) << c.url;
}

TEST(ContentIndexTest, PathForWalksUpToTheTargetAndStopsAtALoop)
{
    test::TempFolder folder;
    std::filesystem::create_directories(folder.path / "t" / "sub");
    testing::writeBytes(folder.path / "t" / "sub" / "f.txt", {'a', 'b'});
    ContentIndex index(test::realCacheServices(), folder.path / "p.tncachedb", folder.path / "t");
    index.open();
    auto sub = index.urlToFSItem(0, folder.path / "t" / "sub");
    index.write(sub);
    auto file = index.urlToFSItem(sub.fsid, folder.path / "t" / "sub" / "f.txt");
    index.write(file);
    EXPECT_TRUE(sub.isDirectory());
    EXPECT_EQ(sub.size, 0);
    EXPECT_EQ(file.size, 2);
    EXPECT_GT(file.modificationDate, 0);
    EXPECT_TRUE(index.pathFor(file.fsid).ends_with("/t/sub/f.txt")) << index.pathFor(file.fsid);
    // These two items name each other as parent. From 50 the walk collects x, then y from 51, then
    // meets 50 again and stops, which leaves y/x under the target.
    index.write(ContentIndexFSItem{.fsid = 50, .parentID = 51, .name = "x"});
    index.write(ContentIndexFSItem{.fsid = 51, .parentID = 50, .name = "y"});
    EXPECT_TRUE(index.pathFor(50).ends_with("/t/y/x")) << index.pathFor(50);
    index.close();
    // The folder exists, so it is the closed index that makes this call throw.
    EXPECT_THROW(index.urlToFSItem(0, folder.path / "t"), ContentIndexError);
}

// A result of true means the path is acceptable; a colon, line feed or carriage return makes it
// false.
TEST(ContentIndexTest, BadNamesRefusesLineBreaksAndColons)
{
    for (auto [path, accepted] : std::vector<std::pair<std::string, bool>>{
             {"/a/b c", true}, {"/a/b:c", false}, {"/a/b\nc", false}, {"/a/b\rc", false}})
        EXPECT_EQ(ContentIndex::badNames(path), accepted) << path;
}

} // namespace
} // namespace tarnivo

namespace tarnivo {
namespace {

TEST(ContentIndexTest, CancelWithoutAFileInHandStillTellsTheService)
{
    test::TempFolder folder;
    ContentIndex index(test::realCacheServices(), folder.path / "x.tncachedb");
    index.cancel();
    EXPECT_TRUE(index.shouldCancel);
    const auto sent = ScrivletCommunications::shared().didCancel();
    EXPECT_EQ(sent.message, 1);
    // With no file being read, the message carries the hash of an absent path.
    EXPECT_EQ(sent.filePathHash, ScrivletCommunications::hashFile(std::nullopt));
}

// The caches read words through the client the launch hands them, never one of their own.
TEST(ContentIndexTest, WithoutTheLaunchsClientABuildReadsNoWords)
{
    test::TempFolder folder;
    const auto file = folder.path / "words.txt";
    std::ofstream(file) << "some words to count\n";
    const auto services = ContentIndexServices::real();
    EXPECT_FALSE(services.extractionIsBusy());
    const auto answer = services.wordsInFile(file, false, {}, {});
    // The file exists and holds words, so a failure must show as an error with words unset, not as
    // an empty count.
    EXPECT_TRUE(answer.error);
    EXPECT_FALSE(answer.words);
}

} // namespace
} // namespace tarnivo
