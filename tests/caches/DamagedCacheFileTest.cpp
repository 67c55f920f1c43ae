// Damaged cache files of either format are refused with an error and never crash the reader.
#include "caches/LMDBContentIndexStorage.h"
#include "caches/SQLiteContentIndexStorage.h"

#include "tests/caches/CacheTestSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace tarnivo {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds the content that gets damaged: five folders, 55 files below them, words, document info
// and one deletion.
void fill(ContentIndexStorage& storage)
{
    for (std::uint32_t i = 0; i < 60; ++i) {
        ContentIndexFSItem item;
        item.fsid = storage.newFSItemID();
        // Counts on a new store giving out IDs from 1, so that the five folders are 1 to 5. Item
        // 7, for example, gets parent 1 + 7 % 5 = 3.
        item.parentID = i < 5 ? 0 : 1 + i % 5;
        // Adds 0 to 60 letters, so that the records differ in length.
        item.name = "item-" + std::to_string(i) + std::string(i % 7 * 10, 'n');
        item.type = i < 5 ? ContentIndexFSItem::Types::directory : ContentIndexFSItem::Types::file;
        storage.writeFSItem(item);
        // Thirteen words are shared among the items and "common" is in each, which gives the index
        // both short and long lists of documents.
        storage.indexWords(item.fsid, {{"word" + std::to_string(i % 13), i}, {"common", 1}});
    }
    storage.finishIndexing();
    storage.saveDocumentInfo("{\"version\":1}");
    // Removes folder 3 together with its files, so the fixture also carries the traces of a
    // deletion.
    storage.removeFSItem(3);
}

// Everything a cache does with an opened file; any error is fine, a crash is not.
void exercise(ContentIndexStorage& storage)
{
    // Each step has its own guard, so a failure in one doesn't keep the later ones from touching
    // the damaged file.
    auto attempt = [](const std::function<void()>& f) {
        try {
            f();
        } catch (const std::exception&) {
        }
    };
    attempt([&] { storage.iterateFSItems([](const ContentIndexFSItem&) {}); });
    attempt([&] {
        for (std::uint32_t id : storage.childIDs(0))
            storage.childIDs(id);
    });
    // Not guarded, like the searches below: an exception here ends the whole run and counts as a
    // refusal in tryOpen.
    for (std::uint32_t id = 0; id < 70; ++id)
        storage.loadFSItem(id);
    attempt([&] { storage.allWords(); });
    storage.documentIDs("common");
    storage.searchContent({"word1", "comm"}, {"word2"}, false, false);
    storage.searchContent({"common"}, {}, true, true);
    attempt([&] { storage.loadDocumentInfoJSON(); });
    // The writes come last, so that the reads above meet the damage as it was made.
    attempt([&] {
        ContentIndexFSItem item;
        item.fsid = storage.newFSItemID();
        item.name = "new";
        storage.writeFSItem(item);
        storage.indexWords(item.fsid, {{"fresh", 1}});
        storage.finishIndexing();
        storage.removeFSItem(2);
        storage.purgeAndCompact();
    });
}

// `use` is a plain function pointer, so fill and exercise can be passed, but no lambda that
// captures.
struct Format {
    const char* name;
    const char* fileName;
    // Opens the file as this format's storage, hands it to `use` and closes it; throws when the file
    // is refused.
    std::function<void(const std::filesystem::path&, void (*use)(ContentIndexStorage&))> withStorage;
};

const Format formats[] = {
    {"SQLite", "cache.tncachedb",
     [](const std::filesystem::path& file, void (*use)(ContentIndexStorage&)) {
         SQLiteContentIndexStorage storage(file);
         use(storage);
     }},
    {"LMDB", "cache.tncache",
     [](const std::filesystem::path& file, void (*use)(ContentIndexStorage&)) {
         auto store = std::make_shared<SimpleLMDB>();
         store->open(file, true);
         LMDBContentIndexStorage storage(store, file);
         use(storage);
     }},
};

class DamagedCacheFile : public ::testing::TestWithParam<Format> {
  protected:
    void SetUp() override
    {
        // Named differently from the file tryOpen writes, so the damaged copies never replace the
        // fixture.
        fixture = folder.path / (std::string("fixture-") + GetParam().fileName);
        GetParam().withStorage(fixture, fill);
        // Read only after withStorage has closed the storage, so the main file holds all the
        // content.
        original = tarnivo::testing::readBytes(fixture);
        // The cuts below, at 5000 bytes and by 4096 from the end, need a file clearly larger than
        // that.
        ASSERT_GT(original.size(), 8192u);
    }

    // The message of the refusal, or nothing when the file opened.
    std::optional<std::string> tryOpen(const Bytes& bytes)
    {
        const auto file = folder.path / GetParam().fileName;
        std::error_code ignored;
        // Side files left from an earlier attempt would be taken for part of the new file, and an
        // old WAL could supply intact pages that hide the damage. The empty suffix removes the
        // main file itself.
        for (const char* side : {"", "-wal", "-shm"})
            std::filesystem::remove(file.string() + side, ignored);
        tarnivo::testing::writeBytes(file, bytes);
        try {
            GetParam().withStorage(file, exercise);
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
        return std::nullopt;
    }

    tarnivo::test::TempFolder folder;
    std::filesystem::path fixture;
    Bytes original;
};

TEST_P(DamagedCacheFile, TheFixtureItselfOpens)
{
    // Shows that a refusal in the other tests comes from the damage and not from copying the bytes
    // to a new name.
    EXPECT_EQ(tryOpen(original), std::nullopt);
}

TEST_P(DamagedCacheFile, TruncatedZeroFilledAndRandomFilesAreRefused)
{
    // The fixed seed gives the same noise in each run.
    std::mt19937 random(7);
    Bytes noise(original.size());
    for (auto& b : noise)
        b = static_cast<std::uint8_t>(random());
    // The larger cuts leave the start of the file intact, so a check of the signature alone would
    // not refuse them.
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"cut to 10 bytes", Bytes(original.begin(), original.begin() + 10)},
        {"cut to 100 bytes", Bytes(original.begin(), original.begin() + 100)},
        {"cut to 5000 bytes", Bytes(original.begin(), original.begin() + 5000)},
        {"cut in half",
         Bytes(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(original.size() / 2))},
        {"cut by one page", Bytes(original.begin(), original.end() - 4096)},
        {"zero-filled", Bytes(original.size(), 0)},
        {"random bytes", noise},
    };
    for (const auto& c : cases) {
        const std::optional<std::string> refusal = tryOpen(c.bytes);
        ASSERT_TRUE(refusal) << c.what << " was opened";
        // A refusal must also say something, since its message is all the caller gets.
        EXPECT_FALSE(refusal->empty()) << c.what;
    }
}

// Opening a damaged file is allowed here, as many changes hit unused bytes; what counts is that
// the process survives. The rounds take the three kinds of damage in turn, 50 each.
TEST_P(DamagedCacheFile, MutatedFilesNeverCrash)
{
    std::mt19937 random(20261221);
    int refused = 0;
    constexpr int rounds = 150;
    for (int round = 0; round < rounds; ++round) {
        Bytes bytes = original;
        switch (round % 3) {
        case 0: // scattered byte changes
            for (int n = 1 + static_cast<int>(random() % 16); n > 0; --n)
                bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
            break;
        case 1: { // a run of zeros or noise
            const std::size_t at = random() % bytes.size();
            // The run is 1 to 600 bytes long and stops at the end of the file: starting 10 bytes
            // before it, the length is at most 10.
            const std::size_t length = std::min<std::size_t>(bytes.size() - at, 1 + random() % 600);
            const bool zeros = random() % 2;
            for (std::size_t i = at; i < at + length; ++i)
                bytes[i] = zeros ? 0 : static_cast<std::uint8_t>(random());
            break;
        }
        default: // cut at any length, then a few changes
            // Leaves at least one byte, so the remainder by bytes.size() below never divides by
            // zero.
            bytes.resize(1 + random() % bytes.size());
            for (int n = static_cast<int>(random() % 4); n > 0; --n)
                bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
        }
        if (tryOpen(bytes))
            ++refused;
    }
    // Puts the count into the test report, where a sudden drop in refusals can be noticed.
    RecordProperty("refused", refused);
    // If nothing at all were refused, the damage would not be reaching the engines' checks.
    EXPECT_GT(refused, 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, DamagedCacheFile, ::testing::ValuesIn(formats),
                         [](const ::testing::TestParamInfo<Format>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace tarnivo
