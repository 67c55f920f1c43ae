/*
 * Answers questions about a cache from its stored records: name and word searches, paths, folder
 * contents and facts about its target. Some methods open and close the cache around their work,
 * while others, such as searchContent and findDocumentsForWord, use the storage as they find it
 * and answer empty without it. Path lookups walk from the root through loadFolderContents, whose
 * cached listings must be dropped with dropListing when a folder's children change.
 */
#include "caches/DataConvertible.h"
#include "caches/index/ContentIndex.h"
#include "core/LogFunc.h"
#include "protocol/SearchResultsBucket.h"
#include "query/QueryNameMatcher.h"

#include <algorithm>
#include <system_error>
#include <sys/stat.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

namespace tarnivo {

namespace {

// Brings text to Unicode form NFC, so an "e" followed by a combining acute accent equals the
// single character "é". Text is returned unchanged when ICU fails.
std::string composed(const std::string& text)
{
    UErrorCode status = U_ZERO_ERROR;
    const auto* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status))
        return text;
    auto normal = nfc->normalize(icu::UnicodeString::fromUTF8(text), status);
    std::string out;
    return U_FAILURE(status) ? text : normal.toUTF8String(out);
}

} // namespace

// The root is made here instead of being loaded. Its id is 0 and it is its own parent, so a walk
// up the parents must stop at 0.
ContentIndexFSItem ContentIndex::rootItem()
{
    return ContentIndexFSItem{.fsid = 0, .parentID = 0, .type = ContentIndexFSItem::Types::directory, .name = "",
                              .creationDate = 0, .modificationDate = 0, .version = 1, .size = 0};
}

// Hands over matches in batches, ending with one that may be empty. A stop request throws
// ECANCELED to the caller, and matches still in the bucket are then not delivered. The cache must
// already be open, or only an empty batch comes.
void ContentIndex::searchForFSItemNames(const QueryNameMatcher& names,
                                        const std::function<bool()>& shouldStop,
                                        const std::function<void(std::vector<SearchResult>)>& results)
{
    LogFunc("name search of cache " + displayName);
    SearchResultsBucket bucket;
    if (storage_)
        storage_->iterateFSItems([&](const ContentIndexFSItem& item) {
            if (shouldStop())
                throw std::system_error(ECANCELED, std::generic_category(), "name search of " + displayName);
            if (names.isPossibleMatch(item.name, false))
                bucket.add(fsItemToSearchResult(item, pathFor(item.fsid)));
            // Tested for items that do not match too, so earlier matches are not held back through
            // a long run of misses.
            if (bucket.isTimeToEmpty())
                results(bucket.empty());
        });
    results(bucket.empty());
    LogFunc("name search of cache " + displayName + " done");
}

SearchResult ContentIndex::fsItemToSearchResult(const ContentIndexFSItem& item, const std::string& path) const
{
    const bool file = !item.isDirectory();
    // Stored dates count from 2001 and results count from 1970. The value is widened first,
    // because the largest 32-bit date plus the offset, 3125790847, does not fit in 32 bits.
    auto since1970 = [](std::int32_t seconds) { return static_cast<std::int64_t>(seconds) + 978307200; };
    return SearchResult({.supplier = SearchResultSupplier::CompactContentIndex,
                         .path = path,
                         .isDirectory = !file,
                         .size = file && item.size > 0 ? static_cast<std::uint64_t>(item.size) : 0,
                         .modDate = file ? since1970(item.modificationDate) : 0,
                         .creationDate = file ? since1970(item.creationDate) : 0,
                         .strikeThroughDisplayNameIfMissing = isTargetMounted()});
}

// Storage errors are logged and give an empty list; catching them here lets close() still balance
// open().
std::vector<std::string> ContentIndex::allWords()
{
    open();
    std::vector<std::string> words;
    try {
        if (storage_)
            words = storage_->allWords();
    } catch (const std::exception& error) {
        LogFunc(std::string("words of cache ") + displayName + ": " + error.what());
    }
    close();
    return words;
}

std::vector<std::string> ContentIndex::findDocumentsForWord(const std::string& word)
{
    std::vector<std::string> paths;
    if (!storage_)
        return paths;
    for (auto id : storage_->documentIDs(word))
        paths.push_back(pathFor(id));
    return paths;
}

// Names occurring in several folders are repeated. After a storage error, the names read so far
// are returned.
std::vector<std::string> ContentIndex::allFSItemNames()
{
    open();
    std::vector<std::string> names;
    try {
        if (storage_)
            storage_->iterateFSItems([&](const ContentIndexFSItem& item) { names.push_back(item.name); });
    } catch (const std::exception& error) {
        LogFunc(std::string("names of cache ") + displayName + ": " + error.what());
    }
    close();
    return names;
}

// Both names are composed before comparing, because the same visible name can be stored in either
// Unicode form. The sort composes as well, so the order does not depend on the form.
std::vector<std::string> ContentIndex::pathsForFSItemName(const std::string& name)
{
    open();
    const auto wanted = composed(name);
    std::vector<std::string> paths;
    try {
        if (storage_)
            storage_->iterateFSItems([&](const ContentIndexFSItem& item) {
                if (composed(item.name) == wanted)
                    paths.push_back(pathFor(item.fsid));
            });
    } catch (const std::exception& error) {
        LogFunc(std::string("paths of a name in cache ") + displayName + ": " + error.what());
    }
    std::sort(paths.begin(), paths.end(),
              [](const std::string& a, const std::string& b) { return composed(a) < composed(b); });
    close();
    return paths;
}

// Returns a copy of the folder's children by name, so callers may keep it while the cache changes.
// A hit is swapped to the front, away from the end where entries are dropped. An empty folder
// gives an empty listing, not none.
std::optional<ContentIndex::FolderListing> ContentIndex::loadFolderContents(std::uint32_t id)
{
    return folderContentsCache_.access([&](auto& listings) -> std::optional<FolderListing> {
        auto hit = std::find_if(listings.begin(), listings.end(), [&](const auto& entry) { return entry.first == id; });
        if (hit != listings.end()) {
            if (hit != listings.begin())
                std::iter_swap(hit, listings.begin());
            return listings.front().second;
        }
        FolderListing listing;
        if (storage_)
            for (auto child : storage_->childIDs(id))
                if (auto item = storage_->loadFSItem(child))
                    listing.try_emplace(item->name, *item);
        listings.emplace_back(id, listing);
        // The new listing was added last, so the one before it goes. With a limit of 3, a, b, c
        // plus d becomes a, b, d.
        if (listings.size() > folderContentsCacheLimit)
            listings.erase(listings.end() - 2); // keep the one just stored
        return listing;
    });
}

void ContentIndex::dropListing(std::uint32_t folder)
{
    folderContentsCache_.access([&](auto& listings) {
        std::erase_if(listings, [&](const auto& entry) { return entry.first == folder; });
    });
}

// A path without parts gives the root item; the first part not found ends the walk with none.
std::optional<ContentIndexFSItem> ContentIndex::findItem(const std::filesystem::path& url)
{
    auto parts = pathParts(url);
    auto item = rootItem();
    for (const auto& part : parts) {
        auto listing = loadFolderContents(item.fsid);
        if (!listing)
            return std::nullopt;
        auto found = listing->find(part);
        if (found == listing->end())
            return std::nullopt;
        item = found->second;
    }
    return item;
}

std::vector<std::filesystem::path> ContentIndex::loadChildren(const std::filesystem::path& directory)
{
    open();
    std::vector<std::filesystem::path> children;
    try {
        if (auto folder = findItem(directory); folder && storage_)
            for (auto id : storage_->childIDs(folder->fsid))
                children.emplace_back(pathFor(id));
    } catch (...) {
        // Closes before passing the error on, so unlike in allWords the caller learns of the
        // failure. A folder the cache does not know gives an empty list.
        close();
        throw;
    }
    close();
    return children;
}

std::optional<ContentIndexFSItem> ContentIndex::loadFSItem(std::uint32_t id)
{
    return storage_ ? storage_->loadFSItem(id) : std::nullopt;
}

std::vector<std::pair<ContentIndexFSItem, std::int64_t>>
ContentIndex::searchContent(const std::vector<std::string>& forWords, const std::vector<std::string>& excludingWords,
                            bool wholeWords, bool allWords)
{
    std::vector<std::pair<ContentIndexFSItem, std::int64_t>> found;
    if (!storage_)
        return found;
    for (const auto& [fileID, score] : storage_->searchContent(forWords, excludingWords, wholeWords, allWords))
        if (auto item = loadFSItem(fileID))
            found.emplace_back(std::move(*item), score);
    return found;
}

// No target, or an error while looking, counts as not mounted; the error code keeps exists from
// throwing.
bool ContentIndex::isTargetMounted() const
{
    std::error_code error;
    return targetURL && std::filesystem::exists(*targetURL, error);
}

std::string ContentIndex::displayTargetLocationDescription() const
{
    if (!targetURL)
        return "-";
    auto path = targetURL->string();
    // Cuts the eight characters of "/Volumes", so "/Volumes/Disk/a" shows as "/Disk/a".
    return path.starts_with("/Volumes") ? path.substr(8) : path;
}

// Counts the main cache file alone, without a write-ahead log beside it, and gives 0 when the file
// cannot be read.
std::int64_t ContentIndex::cacheSizeOnDisk() const
{
    struct stat info {};
    return ::stat(localDBFile.c_str(), &info) == 0 ? static_cast<std::int64_t>(info.st_size) : 0;
}

} // namespace tarnivo
