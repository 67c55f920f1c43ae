// The same behaviour through the storage protocol, against both engines.
#include "caches/ContentIndexStorage.h"
#include "caches/LMDBContentIndexStorage.h"
#include "caches/SQLiteContentIndexStorage.h"

#include "tests/caches/CacheTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <thread>

namespace tarnivo {
namespace {

using Ids = std::set<std::uint32_t>;

// `make` builds an engine's storage in the given folder. The LMDB engine also hands its open store
// back through `store`; the SQLite engine leaves that pointer null.
struct Engine {
    const char* name;
    std::function<std::unique_ptr<ContentIndexStorage>(const std::filesystem::path& folder,
                                                       std::shared_ptr<SimpleLMDB>& store)>
        make;
};

const Engine engines[] = {
    {"SQLite",
     [](const std::filesystem::path& folder,
        std::shared_ptr<SimpleLMDB>&) -> std::unique_ptr<ContentIndexStorage> {
         return std::make_unique<SQLiteContentIndexStorage>(folder / "cache.tncachedb");
     }},
    {"LMDB",
     [](const std::filesystem::path& folder,
        std::shared_ptr<SimpleLMDB>& store) -> std::unique_ptr<ContentIndexStorage> {
         store = std::make_shared<SimpleLMDB>();
         store->open(folder / "cache.tncache", true);
         return std::make_unique<LMDBContentIndexStorage>(store, folder / "cache.tncache");
     }},
};

// Each test starts from the same tree of six items: docs holds sub, a.txt and b.txt, sub holds
// c.txt, and top.txt lies at the root. "apple" is in a, b and c, "banana" in a and top, so
// searches can tell any-word from all-words matches.
class StorageBehaviour : public ::testing::TestWithParam<Engine> {
  protected:
    void SetUp() override
    {
        storage = GetParam().make(folder.path, store);
        // Parents come first, because each child stores the ID that add() returned for its folder.
        docs = add(0, "docs", true);
        sub = add(docs, "sub", true);
        a = add(docs, "a.txt", false, {"apple", "banana", "cherry"});
        b = add(docs, "b.txt", false, {"apple", "date"});
        c = add(sub, "c.txt", false, {"elderberry", "apple"});
        top = add(0, "top.txt", false, {"fig", "banana"});
        // Part of the setup, so that the tests search only after indexing has been finished.
        storage->finishIndexing();
    }

    std::uint32_t add(std::uint32_t parent, const std::string& name, bool folderItem,
                      const std::vector<std::string>& words = {})
    {
        ContentIndexFSItem item;
        item.fsid = storage->newFSItemID();
        item.parentID = parent;
        item.name = name;
        item.type = folderItem ? ContentIndexFSItem::Types::directory : ContentIndexFSItem::Types::file;
        item.size = folderItem ? 0 : 100;
        storage->writeFSItem(item);
        std::unordered_map<std::string, std::size_t> counts;
        for (const std::string& w : words)
            counts[w] = 1;
        // Items without words, such as the folders, are stored but never passed to the word index.
        if (!words.empty())
            storage->indexWords(item.fsid, counts);
        return item.fsid;
    }

    // Hits that still name a stored item, as the cache turns them into results.
    Ids search(const std::vector<std::string>& words, const std::vector<std::string>& excluding, bool whole,
               bool all)
    {
        Ids ids;
        // The engine may still name an item that has been removed, so each hit counts only if its
        // item can be loaded.
        for (const auto& [id, score] : storage->searchContent(words, excluding, whole, all))
            if (storage->loadFSItem(id))
                ids.insert(id);
        return ids;
    }

    // Members are destroyed in reverse order: the storage first, then the store it shares, and the
    // folder last, after both are done with the file.
    tarnivo::test::TempFolder folder;
    std::shared_ptr<SimpleLMDB> store;
    std::unique_ptr<ContentIndexStorage> storage;
    std::uint32_t docs = 0, sub = 0, a = 0, b = 0, c = 0, top = 0;
};

TEST_P(StorageBehaviour, BrowsesItems)
{
    const auto children = storage->childIDs(docs);
    EXPECT_EQ(Ids(children.begin(), children.end()), (Ids{sub, a, b}));
    // A file has no children, which is an empty list and not an error.
    EXPECT_TRUE(storage->childIDs(a).empty());
    const auto item = storage->loadFSItem(c);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->name, "c.txt");
    EXPECT_EQ(item->parentID, sub);
    EXPECT_EQ(item->size, 100);
    EXPECT_TRUE(storage->loadFSItem(sub)->isDirectory());
    EXPECT_FALSE(storage->loadFSItem(999));
    int count = 0;
    storage->iterateFSItems([&](const ContentIndexFSItem&) { ++count; });
    EXPECT_EQ(count, 6);
    // top was added last and has the highest ID, so a new ID must lie above it.
    EXPECT_GT(storage->newFSItemID(), top);
}

TEST_P(StorageBehaviour, SearchesWords)
{
    // `whole` asks for complete words instead of fragments, `all` for every word instead of any.
    // "apple" with "zzz" finds nothing under `all` but a, b and c without it. Excluded words only
    // take hits away, so a search with nothing but exclusions finds nothing.
    const struct {
        std::vector<std::string> words, excluding;
        bool whole, all;
        Ids expected;
    } cases[] = {
        {{"banana"}, {}, true, false, {a, top}},
        {{"err"}, {}, false, false, {a, c}}, // cherry, elderberry
        {{"err"}, {}, true, false, {}},
        {{"date", "fig"}, {}, true, false, {b, top}},
        {{"apple", "banana"}, {}, true, true, {a}},
        {{"apple", "zzz"}, {}, false, true, {}},
        {{"apple", "zzz"}, {}, false, false, {a, b, c}},
        {{"apple"}, {"date"}, true, false, {a, c}},
        {{"apple"}, {"nothing"}, false, false, {a, b, c}},
        {{}, {"apple"}, true, false, {}},
    };
    for (const auto& t : cases)
        EXPECT_EQ(search(t.words, t.excluding, t.whole, t.all), t.expected)
            << (t.words.empty() ? "" : t.words[0]) << " whole " << t.whole << " all " << t.all;
    const auto exact = storage->documentIDs("date");
    EXPECT_EQ(Ids(exact.begin(), exact.end()), Ids{b});
    const auto words = storage->allWords();
    // Compared as sets, since the engines needn't list the words in the same order.
    EXPECT_EQ(std::set<std::string>(words.begin(), words.end()),
              (std::set<std::string>{"apple", "banana", "cherry", "date", "elderberry", "fig"}));
}

TEST_P(StorageBehaviour, QuerySyntaxInWordsIsLiteral)
{
    // Each text would match something if it were read as query syntax: "app*" would find "apple"
    // as a prefix, "a_p" would find its "app", and "%" would match any word. Taken literally, none
    // of them occurs in a stored word.
    const struct {
        const char* word;
        bool whole;
    } cases[] = {
        {"apple OR banana", true},
        {"cat*", true},
        {"app*", true},
        {"NEAR(apple banana)", true},
        {"apple\" OR \"banana", true},
        {"apple\" OR \"banana", false},
        {"%", false},
        {"_", false},
        {"a_p", false},
        {"ch%y", false},
        {"\\", false},
        {"(apple OR fig) AND banana", true},
    };
    for (const auto& t : cases) {
        EXPECT_EQ(search({t.word}, {}, t.whole, false), Ids{}) << t.word;
        // Only top holds "fig". If an excluded text such as "apple OR banana" leaked into the
        // query as an operator, more items could turn up.
        EXPECT_EQ(search({"fig"}, {t.word}, t.whole, false).size() <= 1, true) << t.word;
    }
}

TEST_P(StorageBehaviour, RemovingASubtreeRemovesItsItemsAndWords)
{
    storage->removeFSItem(sub);
    const auto children = storage->childIDs(docs);
    EXPECT_EQ(Ids(children.begin(), children.end()), (Ids{a, b}));
    EXPECT_FALSE(storage->loadFSItem(c));
    EXPECT_TRUE(storage->childIDs(sub).empty());
    EXPECT_EQ(search({"elderberry"}, {}, true, false), Ids{});
    // c.txt also held "apple"; only its entry may go, while a and b keep theirs.
    EXPECT_EQ(search({"apple"}, {}, true, false), (Ids{a, b}));
    int count = 0;
    storage->iterateFSItems([&](const ContentIndexFSItem&) { ++count; });
    // Six items less sub and c.
    EXPECT_EQ(count, 4);
    // Compaction may drop only what is already deleted, so the same search must give the same
    // result afterwards.
    storage->purgeAndCompact();
    EXPECT_EQ(search({"apple"}, {}, true, false), (Ids{a, b}));
}

TEST_P(StorageBehaviour, DocumentInfoAndVisitorFailure)
{
    EXPECT_FALSE(storage->loadDocumentInfoJSON());
    storage->saveDocumentInfo("{\"k\":1}");
    const auto info = storage->loadDocumentInfoJSON();
    ASSERT_TRUE(info);
    EXPECT_EQ(std::string(info->begin(), info->end()), "{\"k\":1}");
    int calls = 0;
    // The visitor's exception has to pass through the engine with its type intact and end the
    // walk: the third of six items is the last one visited.
    EXPECT_THROW(storage->iterateFSItems([&](const ContentIndexFSItem&) {
        if (++calls == 3)
            throw std::runtime_error("visitor failed");
    }),
                 std::runtime_error);
    EXPECT_EQ(calls, 3);
}

TEST_P(StorageBehaviour, DeleteAllEmptiesItemsAndWords)
{
    storage->deleteAllFSItemsAndWords();
    EXPECT_TRUE(storage->childIDs(0).empty());
    EXPECT_FALSE(storage->loadFSItem(a));
    // Asks the engine directly, because search() drops hits without an item and would hide words
    // left behind.
    EXPECT_TRUE(storage->searchContent({"apple"}, {}, true, false).empty());
}

TEST_P(StorageBehaviour, ReadsWhileABuildWrites)
{
    std::atomic<bool> building = true;
    // search and childIDs run outside the try block, so they must not throw during a write: an
    // exception that leaves a thread ends the whole program.
    std::thread reader([&] {
        while (building) {
            search({"apple"}, {}, false, false);
            storage->childIDs(docs);
            try {
                storage->iterateFSItems([](const ContentIndexFSItem&) {});
            } catch (const std::exception&) {
                // A legacy store being compacted reads as empty or fails; both are fine here.
            }
        }
    });
    // Every new file shares "apple" and has one word of its own, from "word0" to "word39".
    for (int i = 0; i < 40; ++i)
        add(docs, "more-" + std::to_string(i), false, {"apple", "word" + std::to_string(i)});
    storage->finishIndexing();
    storage->removeFSItem(sub);
    storage->purgeAndCompact();
    // Cleared only now, so that the reader overlaps the indexing, the removal and the compaction.
    // The join comes before the final checks.
    building = false;
    reader.join();
    // A whole-word search, so "word17" and the like don't count.
    EXPECT_EQ(search({"word7"}, {}, true, false).size(), 1u);
    // The 40 new files plus a and b; c went with sub.
    EXPECT_EQ(search({"apple"}, {}, true, false).size(), 42u);
}

INSTANTIATE_TEST_SUITE_P(Engines, StorageBehaviour, ::testing::ValuesIn(engines),
                         [](const ::testing::TestParamInfo<Engine>& info) {
                             // Becomes the end of each test's name, which GoogleTest limits to
                             // letters, digits and underscores.
                             return std::string(info.param.name);
                         });

// Keeps the permission bits and drops the file type. A missing file gives 0, which matches none of
// the modes expected below.
mode_t modeOf(const std::filesystem::path& file)
{
    struct stat st;
    return ::stat(file.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// New cache files are the user's alone and never executable; a caller (a shared copy) may pass its
// own mode, and the files beside the cache (journals, the compacted copy) follow it.
TEST(CacheFileModes, NewFilesGetTheModeTheirOpenerAsksForWithoutExecuteBits)
{
    // The umask can only be read by setting it, so it is set to 0 and put back at once. It belongs
    // to the whole process, so no other thread should create files in between.
    const mode_t umaskNow = ::umask(0);
    ::umask(umaskNow);
    // Execute bits are dropped from what is asked: 0755 becomes 0644 and 0777 becomes 0666. With
    // no mode given, 0600 applies.
    const struct {
        const char* engine;
        std::optional<mode_t> asked;
        mode_t expected;
    } cases[] = {
        {"SQLite", std::nullopt, 0600}, {"SQLite", 0640, 0640}, {"SQLite", 0755, 0644},
        {"LMDB", std::nullopt, 0600},   {"LMDB", 0640, 0640},   {"LMDB", 0777, 0666},
    };
    for (const auto& c : cases) {
        tarnivo::test::TempFolder folder;
        const bool lmdb = std::string(c.engine) == "LMDB";
        const std::filesystem::path file = folder.path / (lmdb ? "cache.tncache" : "cache.tncachedb");
        std::shared_ptr<SimpleLMDB> store;
        std::unique_ptr<ContentIndexStorage> storage;
        if (lmdb) {
            store = std::make_shared<SimpleLMDB>();
            // Without a requested mode the argument is left out altogether, so the default of the
            // opener itself is tested.
            if (c.asked)
                store->open(file, true, *c.asked);
            else
                store->open(file, true);
            storage = std::make_unique<LMDBContentIndexStorage>(store, file);
        } else {
            storage = c.asked ? std::make_unique<SQLiteContentIndexStorage>(file, *c.asked)
                              : std::make_unique<SQLiteContentIndexStorage>(file);
        }
        // The system takes the umask off a new file's mode: with 022, an expected 0666 becomes
        // 0644.
        const mode_t expected = c.expected & ~umaskNow;
        const std::string label = std::string(c.engine) + " " + std::to_string(c.asked.value_or(0));
        // A write, so that any side files the engine uses can be there for the checks below.
        storage->saveDocumentInfo("{}");
        EXPECT_EQ(modeOf(file), expected) << label;
        for (const char* side : {"-wal", "-shm"})
            if (std::filesystem::exists(file.string() + side)) {
                EXPECT_EQ(modeOf(file.string() + side), expected) << label << side;
            }
        storage->purgeAndCompact();
        // Compaction may put a new file in the old one's place, and that file must not fall back
        // to another mode.
        EXPECT_EQ(modeOf(file), expected) << label << " after compaction";
        storage->close();
    }
}

} // namespace
} // namespace tarnivo
