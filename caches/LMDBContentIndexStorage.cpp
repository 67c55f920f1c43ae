/*
 * Keeps a content index of items, child lists, removed ids and word usage in one key-value store.
 * Indexing gathers word containers in wordCache_ and writes them together, so new words reach the
 * store, and with it the searches, only when the cache overflows or finishIndexing runs. Removing
 * an item does not touch the word containers: its id joins a dead list, and a later flush or purge
 * filters the containers by that list. Searches scan the stored words and add up the matches for
 * each document.
 */
#include "caches/LMDBContentIndexStorage.h"

#include "caches/PackedNumberList.h"

#include "core/StringUtils.h"

#include <algorithm>

namespace tarnivo {

namespace {

const std::string itemGroup = "F", childGroup = "C", deadGroup = "K", wordGroup = "W", infoGroup = "D";
const std::string deadKey = "dead", documentInfoKey = "documentInfo";

// Canonically equivalent texts compare equal after composition.
std::string composed(const std::string& text)
{
    // Plain ASCII is already composed; most stored words are.
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return text;
    // An "e" followed by a combining acute accent becomes the single character "é", so either
    // spelling finds the other.
    return nfc(text);
}

// What a search knows about one document: the usage count for each query word found in it, and how
// many wanted and excluded query words were found.
struct SearchProgress {
    std::uint32_t documentID = 0;
    std::unordered_map<std::string, std::uint16_t> wordStatistics;
    std::int64_t matchedWords = 0;
    std::int64_t excludingWords = 0;
};

} // namespace

LMDBContentIndexStorage::LMDBContentIndexStorage(std::shared_ptr<SimpleLMDB> db,
                                                 std::filesystem::path localDBFile)
    : db_(std::move(db)), localDBFile_(std::move(localDBFile))
{
}

// Nothing is flushed here; words still in wordCache_ are stored only if finishIndexing ran before.
void LMDBContentIndexStorage::close() {}

void LMDBContentIndexStorage::saveDocumentInfo(const std::string& json)
{
    db_->put(json, infoGroup, documentInfoKey);
}

std::optional<std::vector<std::uint8_t>> LMDBContentIndexStorage::loadDocumentInfoJSON()
{
    return db_->get<LMDBData>(infoGroup, documentInfoKey);
}

std::vector<std::uint32_t> LMDBContentIndexStorage::childIDs(std::uint32_t ofParent)
{
    const std::optional<LMDBData> stored = db_->get<LMDBData>(childGroup, std::to_string(ofParent));
    // No record means no children, so an unknown parent and a folder that never got a child look
    // alike.
    if (!stored)
        return {};
    return unpackStoredDeltas(*stored);
}

void LMDBContentIndexStorage::writeFSItem(const ContentIndexFSItem& item)
{
    std::vector<std::uint32_t> children = childIDs(item.parentID);
    // Keep the list increasing and free of repeats, so its deltas stay valid.
    const auto at = std::lower_bound(children.begin(), children.end(), item.fsid);
    // With children 3, 7, 9 and fsid 7, the search stops at 7 and nothing is inserted; with fsid 8
    // it stops at 9, and 8 goes in before it.
    if (at == children.end() || *at != item.fsid)
        children.insert(at, item.fsid);
    db_->put({{item.asData(), itemGroup, std::to_string(item.fsid)},
              {storePackedDeltas(children), childGroup, std::to_string(item.parentID)}});
}

std::optional<ContentIndexFSItem> LMDBContentIndexStorage::loadFSItem(std::uint32_t id)
{
    // A read that throws counts as a missing item, which also lets removeFSItem pass over such an
    // id and carry on with the rest.
    try {
        return db_->get<ContentIndexFSItem>(itemGroup, std::to_string(id));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void LMDBContentIndexStorage::removeFSItem(std::uint32_t withID)
{
    // Depth first, children before their folder, with an explicit stack: folder chains can be
    // deeper than the thread's stack allows. A damaged file may link a folder into its own subtree;
    // each id is visited once. Everything is read first and written in one transaction, so the
    // removal costs one commit, and a failure leaves the file as it was.
    std::unordered_set<std::uint32_t> visited;
    std::vector<std::uint32_t> dead = loadDeadIds();
    // Mirrors dead for quick lookup, so that an id already on the list is not appended a second
    // time.
    std::unordered_set<std::uint32_t> listedDead(dead.begin(), dead.end());
    std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> lists; // child lists read so far
    std::vector<std::uint32_t> changedLists, removed;
    // Reads a child list once and from then on hands out the same changed copy, so several
    // removals under one parent add up. The returned references survive later insertions, because
    // an unordered_map does not move its elements when it grows.
    auto list = [&](std::uint32_t id) -> std::vector<std::uint32_t>& {
        auto [it, fresh] = lists.try_emplace(id);
        if (fresh)
            it->second = childIDs(id);
        return it->second;
    };
    // Unlinks an item from the parent named in its own record, which in a damaged file may differ
    // from the folder the walk came through. Only the in-memory lists change here; the store is
    // written at the end.
    auto finish = [&](const ContentIndexFSItem& item) {
        std::erase(list(item.parentID), item.fsid);
        changedLists.push_back(item.parentID);
        removed.push_back(item.fsid);
        if (listedDead.insert(item.fsid).second)
            dead.push_back(item.fsid);
    };
    struct Folder {
        ContentIndexFSItem item;
        std::vector<std::uint32_t> pending; // children not yet visited, last first
    };
    std::vector<Folder> stack;
    // Files are finished at once, while folders wait on the stack until their children are done.
    // An id already seen, or one without a readable record, is skipped.
    auto visit = [&](std::uint32_t id) {
        if (!visited.insert(id).second)
            return;
        std::optional<ContentIndexFSItem> item = loadFSItem(id);
        if (!item)
            return;
        if (!item->isDirectory())
            return finish(*item);
        const std::vector<std::uint32_t>& children = list(id);
        // The ids are copied in reverse so that pop_back takes them in list order, and so that
        // finish can erase from the list itself while the walk goes on.
        stack.push_back({std::move(*item), {children.rbegin(), children.rend()}});
    };

    visit(withID);
    // For folder 5 under parent 1 with files 6 and 7, finish runs for 6, 7 and then 5. The lists
    // of 5 and 1 are rewritten, and the item records 6, 7 and 5 are deleted.
    while (!stack.empty()) {
        if (!stack.back().pending.empty()) {
            // The child is copied out first because visit may push onto the stack and move its
            // storage; for the same reason no reference to the top folder is kept across the call.
            const std::uint32_t child = stack.back().pending.back();
            stack.back().pending.pop_back();
            visit(child);
            continue;
        }
        const ContentIndexFSItem done = std::move(stack.back().item);
        stack.pop_back();
        finish(done);
    }
    if (removed.empty())
        return;

    std::vector<lmdb::ValueGroupKey> writes;
    std::unordered_set<std::uint32_t> written;
    // A parent appears here once for each child it lost, but its list is packed only once, in its
    // final state.
    for (std::uint32_t id : changedLists)
        if (written.insert(id).second)
            writes.push_back({storePackedDeltas(lists[id]), childGroup, std::to_string(id)});
    // Dead ids stand in order of removal and need not increase, hence the plain packing and not
    // the delta form used for child lists. The list is a single record, so old and new ids are
    // written back together.
    writes.push_back({storePacked(dead), deadGroup, deadKey});
    std::vector<std::pair<std::string, std::string>> deletes;
    deletes.reserve(removed.size());
    for (std::uint32_t id : removed)
        deletes.emplace_back(itemGroup, std::to_string(id));
    db_->put(writes, deletes);
}

std::vector<std::uint32_t> LMDBContentIndexStorage::loadDeadIds()
{
    const std::optional<LMDBData> stored = db_->get<LMDBData>(deadGroup, deadKey);
    return stored ? unpackStored(*stored) : std::vector<std::uint32_t>{};
}

std::uint32_t LMDBContentIndexStorage::newFSItemID()
{
    return db_->newAutoIncrementedID(itemGroup);
}

void LMDBContentIndexStorage::iterateFSItems(const std::function<void(const ContentIndexFSItem&)>& visitor)
{
    db_->keyValuesWith(itemGroup, scanBatchSize, [&](const std::string&, const LMDBData& value) {
        // The id counter shares this group with the items, so a value that does not decode as an
        // item is skipped and does not end the walk.
        if (const std::optional<ContentIndexFSItem> item = ContentIndexFSItem::fromData(value))
            visitor(*item);
    });
}

void LMDBContentIndexStorage::deleteAllFSItemsAndWords()
{
    // The cache is emptied too, or the next flush would write its old words back into the cleared
    // store. The id counter lies in the item group and is deleted with it.
    wordCache_.clear();
    for (const std::string& group : {itemGroup, childGroup, deadGroup, wordGroup}) {
        // Keys are gathered first and deleted after the walk, so that the group does not change
        // under the scan. The group letter is cut off because deleteKey takes it separately:
        // "Wcat" is kept as "cat".
        std::vector<std::string> keys;
        db_->keyValuesWith(group, scanBatchSize, [&](const std::string& key, const LMDBData&) {
            keys.push_back(key.substr(group.size()));
        });
        for (const std::string& key : keys)
            db_->deleteKey(group, key);
    }
}

std::shared_ptr<WordContainer> LMDBContentIndexStorage::findExact(const std::string& word)
{
    std::optional<LMDBData> stored = db_->get<LMDBData>(wordGroup, word);
    if (!stored)
        return nullptr;
    return std::make_shared<WordContainer>(word, std::move(*stored), true);
}

void LMDBContentIndexStorage::indexWords(std::uint32_t fileID,
                                         const std::unordered_map<std::string, std::size_t>& words)
{
    for (const auto& [word, count] : words) {
        // The limit counts bytes, not characters. With the group letter a key has at most 257
        // bytes, which fits LMDB's default key limit of 511.
        if (word.size() > maxWordBytes)
            continue;
        // The cache is asked first, then the store, and only an unknown word starts a new
        // container. A later flush replaces the stored record, so the container must already
        // include the earlier usage.
        if (const auto cached = wordCache_.find(word); cached != wordCache_.end()) {
            cached->second->add(fileID, count);
        } else if (std::shared_ptr<WordContainer> stored = findExact(word)) {
            stored->add(fileID, count);
            wordCache_.emplace(word, std::move(stored));
        } else {
            wordCache_.emplace(word, std::make_shared<WordContainer>(word, fileID, count));
        }
        // The flush comes with word 100001. It may fall in the middle of a document: the remaining
        // words are then loaded from the store again or started afresh.
        if (wordCache_.size() > wordCacheSizeMax)
            flushWordCache();
    }
}

void LMDBContentIndexStorage::flushWordCache()
{
    if (wordCache_.empty())
        return;
    std::vector<std::shared_ptr<WordContainer>> containers;
    containers.reserve(wordCache_.size());
    for (const auto& [word, container] : wordCache_)
        containers.push_back(container);
    writeWordContainers(containers, true);
    // Cleared only after the write, so that a write that throws leaves the words in the cache.
    wordCache_.clear();
}

void LMDBContentIndexStorage::finishIndexing()
{
    flushWordCache();
}

void LMDBContentIndexStorage::writeWordContainers(
    const std::vector<std::shared_ptr<WordContainer>>& containers, bool purgeDeadIds)
{
    // Containers loaded from the store may still name removed items. purgeWordContainers has
    // already filtered its containers and passes false, which saves reading the dead list for each
    // batch.
    if (purgeDeadIds) {
        const std::vector<std::uint32_t> dead = loadDeadIds();
        if (!dead.empty()) {
            const std::unordered_set<std::uint32_t> deadSet(dead.begin(), dead.end());
            for (const auto& container : containers)
                container->remove(deadSet);
        }
    }
    std::vector<lmdb::ValueGroupKey> entries;
    entries.reserve(containers.size());
    for (const auto& container : containers)
        if (container->word().size() <= maxWordBytes)
            entries.push_back({container->dataToStore(), wordGroup, container->word()});
    db_->put(entries);
}

void LMDBContentIndexStorage::purgeWordContainers()
{
    const std::vector<std::uint32_t> dead = loadDeadIds();
    // Exactly 25000 dead ids still return here; only a larger number starts the scan of all stored
    // words.
    if (dead.size() <= purgeThreshold)
        return;
    const std::unordered_set<std::uint32_t> deadSet(dead.begin(), dead.end());
    std::vector<std::shared_ptr<WordContainer>> collected;
    db_->keyValuesWith(wordGroup, scanBatchSize, [&](const std::string& key, const LMDBData& value) {
        auto container = std::make_shared<WordContainer>(key.substr(wordGroup.size()), value, false);
        container->remove(deadSet);
        collected.push_back(std::move(container));
        // Writing in groups of 10000 bounds how many containers are held at once; the rest, 3 out
        // of 20003 for example, is written after the scan.
        if (collected.size() == purgeWriteBatch) {
            writeWordContainers(collected, false);
            collected.clear();
        }
    });
    if (!collected.empty())
        writeWordContainers(collected, false);
}

void LMDBContentIndexStorage::purgeAndCompact()
{
    // The purge goes first so that compaction works on containers that have already shrunk.
    purgeWordContainers();
    db_->compact(localDBFile_);
}

std::vector<std::string> LMDBContentIndexStorage::allWords()
{
    std::vector<std::string> words;
    db_->keyValuesWith(wordGroup, scanBatchSize, [&](const std::string& key, const LMDBData&) {
        words.push_back(key.substr(wordGroup.size()));
    });
    return words;
}

// Looks for the key exactly as given, without the composition that searchContent applies. A failed
// read answers like an unknown word, with an empty list.
std::vector<std::uint32_t> LMDBContentIndexStorage::documentIDs(const std::string& forExactWord)
{
    try {
        const std::shared_ptr<WordContainer> container = findExact(forExactWord);
        return container ? container->documents() : std::vector<std::uint32_t>{};
    } catch (const std::exception&) {
        return {};
    }
}

std::vector<std::shared_ptr<WordContainer>>
LMDBContentIndexStorage::findWordInWordContainers(const std::string& word, bool wholeWords)
{
    const std::string wanted = composed(word);
    std::vector<std::shared_ptr<WordContainer>> found;
    try {
        // Key order cannot help with substrings or differently composed spellings, so each call
        // scans the whole word group. The word "art" selects "start" unless wholeWords is set.
        // Containers keep the stored spelling, so two spellings of one word come back as two
        // containers.
        db_->keyValuesWith(wordGroup, scanBatchSize, [&](const std::string& key, const LMDBData& value) {
            const std::string stored = composed(key.substr(wordGroup.size()));
            const bool selected = wholeWords ? stored == wanted : stored.find(wanted) != std::string::npos;
            if (selected)
                found.push_back(std::make_shared<WordContainer>(key.substr(wordGroup.size()), value, false));
        });
    } catch (const std::exception&) {
        // A failed scan answers with what it found so far.
    }
    return found;
}

std::unordered_map<std::uint32_t, std::int64_t>
LMDBContentIndexStorage::searchContent(const std::vector<std::string>& forWords,
                                       const std::vector<std::string>& excludingWords, bool wholeWords,
                                       bool allWords)
{
    std::unordered_map<std::uint32_t, SearchProgress> progress;
    auto tally = [&](const std::string& word, bool excluded) {
        std::unordered_map<std::uint32_t, std::uint16_t> merged;
        for (const auto& container : findWordInWordContainers(word, wholeWords))
            for (const auto& [id, count] : container->documentsAndUsage())
                merged[id] = count;
        // Merging by id first counts a document once for each query word, however many containers
        // named it. Otherwise matchedWords could not be compared with the number of wanted words.
        for (const auto& [id, count] : merged) {
            SearchProgress& entry = progress[id];
            entry.documentID = id;
            entry.wordStatistics[word] = count;
            ++(excluded ? entry.excludingWords : entry.matchedWords);
        }
    };
    // Without wanted words no document can match, so the scans for the excluded words are spared.
    if (forWords.empty())
        return {};
    for (const std::string& word : forWords)
        tally(word, false);
    for (const std::string& word : excludingWords)
        tally(word, true);
    std::unordered_map<std::uint32_t, std::int64_t> result;
    // A wanted word given twice is tallied twice and also counts twice here, so the comparison
    // still holds.
    const auto needed = static_cast<std::int64_t>(forWords.size());
    for (const auto& [id, entry] : progress) {
        // With "cat" and "dog" wanted, a document with counts 3 and 2 scores 5. One that has only
        // "cat" passes when allWords is false, and a hit on an excluded word drops either.
        const bool matches = allWords ? entry.matchedWords == needed : entry.matchedWords >= 1;
        if (!matches || entry.excludingWords != 0)
            continue;
        std::int64_t score = 0;
        for (const auto& [word, count] : entry.wordStatistics)
            score += count;
        result[id] = score;
    }
    return result;
}

} // namespace tarnivo
