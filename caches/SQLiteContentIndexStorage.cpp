/*
 * Keeps a content index of file system items and document words in a database, and answers word
 * searches from it. Changes to items and words pass through batched, which groups them into shared
 * batches; finishIndexing closes the last one. Item reads drop entries with unacceptable names. A
 * search turns each word into a quoted group, joins the groups into one match expression and
 * returns the IDs the database finds.
 */
#include "caches/SQLiteContentIndexStorage.h"

namespace tarnivo {

namespace {

const std::string documentInfoKey = "documentInfo";

std::string joined(const std::vector<std::string>& parts, const char* separator)
{
    std::string out;
    for (const std::string& part : parts) {
        // Tests the output and not the position, which works because the parts passed in are
        // quoted or bracketed and so never empty.
        if (!out.empty())
            out += separator;
        out += part;
    }
    return out;
}

} // namespace

SQLiteContentIndexStorage::SQLiteContentIndexStorage(const std::filesystem::path& url, mode_t mode)
    : contentIndexDB_(url, mode)
{
}

void SQLiteContentIndexStorage::close()
{
    contentIndexDB_.close();
}

// Opens a batch if none is running, applies the change, then ends the batch once it holds enough
// changes or is old enough. Age is looked at just when a change arrives, so an idle batch stays
// open until finishIndexing or purgeAndCompact. With mayEndBatch false the change still counts,
// but ending is left to a later one.
void SQLiteContentIndexStorage::batched(const std::function<void()>& change, bool mayEndBatch)
{
    if (!contentIndexDB_.inBatch()) {
        contentIndexDB_.beginBatch();
        changesInBatch_ = 0;
        batchStart_ = std::chrono::steady_clock::now();
    }
    change();
    ++changesInBatch_;
    if (mayEndBatch &&
        (changesInBatch_ >= changesPerBatch || std::chrono::steady_clock::now() - batchStart_ >= batchAge))
        contentIndexDB_.endBatch();
}

void SQLiteContentIndexStorage::saveDocumentInfo(const std::string& json)
{
    contentIndexDB_.setMeta(documentInfoKey, json);
}

std::optional<std::vector<std::uint8_t>> SQLiteContentIndexStorage::loadDocumentInfoJSON()
{
    const std::optional<std::string> text = contentIndexDB_.meta(documentInfoKey);
    if (!text)
        return std::nullopt;
    return std::vector<std::uint8_t>(text->begin(), text->end());
}

void SQLiteContentIndexStorage::writeFSItem(const ContentIndexFSItem& item)
{
    batched([&] { contentIndexDB_.upsertFSItem(item); });
}

std::optional<ContentIndexFSItem> SQLiteContentIndexStorage::loadFSItem(std::uint32_t id)
{
    // Rows whose name is not a single path component are refused, so no stored name leads a built
    // path out of the cache's target.
    std::optional<ContentIndexFSItem> item = contentIndexDB_.fsItem(id);
    if (item && !ContentIndexFSItem::isAcceptableName(item->name))
        return std::nullopt;
    return item;
}

void SQLiteContentIndexStorage::removeFSItem(std::uint32_t withID)
{
    batched([&] { contentIndexDB_.deleteSubtree(withID); });
}

std::vector<std::uint32_t> SQLiteContentIndexStorage::childIDs(std::uint32_t ofParent)
{
    std::vector<std::uint32_t> ids;
    // Uses the same name test as loadFSItem, so a listed child is not refused for its name when it
    // is loaded.
    for (const ContentIndexFSItem& item : contentIndexDB_.children(ofParent))
        if (ContentIndexFSItem::isAcceptableName(item.name))
            ids.push_back(item.fsid);
    return ids;
}

std::uint32_t SQLiteContentIndexStorage::newFSItemID()
{
    return contentIndexDB_.nextFSItemID();
}

void SQLiteContentIndexStorage::iterateFSItems(const std::function<void(const ContentIndexFSItem&)>& visitor)
{
    contentIndexDB_.iterateFSItems([&](const ContentIndexFSItem& item) {
        if (ContentIndexFSItem::isAcceptableName(item.name))
            visitor(item);
    });
}

void SQLiteContentIndexStorage::deleteAllFSItemsAndWords()
{
    batched([&] { contentIndexDB_.deleteAll(); });
}

void SQLiteContentIndexStorage::indexWords(std::uint32_t fileID,
                                           const std::unordered_map<std::string, std::size_t>& words)
{
    // The build writes the document's item next, in the same batch.
    batched([&] { contentIndexDB_.indexDocument(fileID, words); }, false);
}

void SQLiteContentIndexStorage::finishIndexing()
{
    contentIndexDB_.endBatch();
}

void SQLiteContentIndexStorage::purgeAndCompact()
{
    // The batch is ended first, so that pending deletions are finished before their space is
    // reclaimed.
    contentIndexDB_.endBatch();
    contentIndexDB_.incrementalVacuum();
}

std::vector<std::string> SQLiteContentIndexStorage::allWords()
{
    return contentIndexDB_.allWords();
}

std::vector<std::uint32_t> SQLiteContentIndexStorage::documentIDs(const std::string& forExactWord)
{
    // A failing match reads as no documents, so callers cannot tell an error from a word that is
    // not indexed.
    try {
        return contentIndexDB_.matchIDsOnly(quoted(forExactWord));
    } catch (const std::exception&) {
        return {};
    }
}

// Wraps the text in double quotes and doubles those inside, so a"b becomes "a""b". Words such as
// OR, and signs such as brackets, are then matched as text and not read as operators.
std::string SQLiteContentIndexStorage::quoted(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return out;
}

// Replaces a word by the indexed terms that words() returns for it: cat with the terms cat and
// concat gives ("cat" OR "concat"). The brackets keep the group whole when it is joined with AND.
// No terms, or a failed lookup, gives no group.
std::optional<std::string> SQLiteContentIndexStorage::substringGroup(const std::string& word)
{
    std::vector<std::string> terms;
    try {
        terms = contentIndexDB_.words(word);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (terms.empty())
        return std::nullopt;
    std::vector<std::string> quotedTerms;
    quotedTerms.reserve(terms.size());
    for (const std::string& term : terms)
        quotedTerms.push_back(quoted(term));
    return "(" + joined(quotedTerms, " OR ") + ")";
}

std::optional<std::string> SQLiteContentIndexStorage::group(const std::string& word, bool wholeWords)
{
    return wholeWords ? std::optional<std::string>(quoted(word)) : substringGroup(word);
}

std::unordered_map<std::uint32_t, std::int64_t>
SQLiteContentIndexStorage::searchContent(const std::vector<std::string>& forWords,
                                         const std::vector<std::string>& excludingWords, bool wholeWords,
                                         bool allWords)
{
    if (forWords.empty())
        return {};
    std::vector<std::string> groups;
    for (const std::string& word : forWords) {
        std::optional<std::string> g = group(word, wholeWords);
        // A word without a group cannot match. When all words are required that empties the whole
        // result; otherwise the word is left out and the others decide.
        if (g)
            groups.push_back(std::move(*g));
        else if (allWords)
            return {};
    }
    if (groups.empty())
        return {};
    std::string expression = joined(groups, allWords ? " AND " : " OR ");
    std::vector<std::string> excluded;
    // An excluded word without a group has nothing to exclude and is skipped.
    for (const std::string& word : excludingWords)
        if (std::optional<std::string> g = group(word, wholeWords))
            excluded.push_back(std::move(*g));
    // The brackets make the exclusion apply to the whole search: cat and dog without fox, as whole
    // words that must all occur, gives ("cat" AND "dog") NOT ("fox").
    if (!excluded.empty())
        expression = "(" + expression + ") NOT (" + joined(excluded, " OR ") + ")";
    std::unordered_map<std::uint32_t, std::int64_t> result;
    try {
        // Just IDs are fetched, so each hit gets the value 0 and the map carries no ranking.
        for (std::uint32_t id : contentIndexDB_.matchIDsOnly(expression))
            result[id] = 0;
    } catch (const std::exception&) {
        return {};
    }
    return result;
}

} // namespace tarnivo
