#pragma once

#include "core/Crc64.h"
#include "core/Uuid.h"
#include "protocol/FoundItem.h"
#include "protocol/SearchResultSupplier.h"
#include "protocol/SharedOptional.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnivo {

struct FSItemAndAttrs;

// A content match: the matched text and the character ranges (location, length) within it.
using ContentSearchRanges = std::vector<std::pair<std::int64_t, std::int64_t>>;

// Raised when a result cannot be coded, or a coded result cannot be read back (no partial result is
// produced); the message names the failing key.
class SearchResultCodingError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// One found file or folder; a value, copied freely. Within one search two results with the same path are
// one item (hashPath); elsewhere results are told apart by uuid. Times are whole seconds since 1970 UTC,
// 0 when the engine has none.
class SearchResult {
  public:
    // Fixed when made.
    Uuid uuid = Uuid::random();
    std::optional<std::string> diskKey;
    std::string path; // the item's path; url() is its file URL
    std::uint64_t size = 0;
    std::int64_t creationDate = 0;
    std::int64_t modDate = 0;
    std::int64_t lastAccessDate = 0;
    bool checkToSeeIfItExists = false;
    bool ignoreSearchLocation = false;
    bool isDirectory = false;
    // The engine's listing found a regular file (not a link): a command may type it by its name and
    // contents without a stat of its own.
    bool isRegularFile = false;
    // Two bits of one byte: a row holds a result, and one more byte made every result 8 bytes larger.
    bool strikeThroughDisplayNameIfMissing : 1 = false;
    // The engine listed the item without reading its size and dates: whoever judges or keeps the
    // result reads them first (readListedAttributes).
    bool attributesUnread : 1 = false;
    // Changeable by engines and by the manager's filter. A window holds a result per row, and most
    // results have no found items, ranges or tags: those are held apart, shared by copies.
    SearchResultSupplier searchResultSuppliedBy = SearchResultSupplier::none;
    bool tryCollectSummaryLines = false;
    bool searchResultMatchUsingContent = false;
    SharedOptional<std::vector<FoundItem>> foundItems;
    SharedOptional<std::map<std::string, ContentSearchRanges>> contentSearchResults;
    std::int64_t contentSearchResultsRank = 0;
    SharedOptional<std::vector<std::string>> tags;

    SearchResult() = default;

    // What an engine knows of an item it found, written by field name:
    // SearchResult({.supplier = ..., .path = ..., .isDirectory = true}).
    struct Found {
        SearchResultSupplier supplier = SearchResultSupplier::none;
        std::optional<std::string> diskKey;
        std::string path;
        bool isDirectory = false;
        bool isRegularFile = false;
        std::uint64_t size = 0;
        std::int64_t modDate = 0;
        std::int64_t creationDate = 0;
        std::int64_t lastAccessDate = 0;
        bool strikeThroughDisplayNameIfMissing = false;
        bool attributesUnread = false;

        // The kind, size and dates a listing gave for an item (times cut to whole seconds); the path comes
        // apart, so that a caller may move it out of the item.
        static Found listed(const FSItemAndAttrs& item, std::string path);
    };
    explicit SearchResult(Found found)
        : diskKey(std::move(found.diskKey)), path(std::move(found.path)), size(found.size),
          creationDate(found.creationDate), modDate(found.modDate), lastAccessDate(found.lastAccessDate),
          isDirectory(found.isDirectory), isRegularFile(found.isRegularFile),
          strikeThroughDisplayNameIfMissing(found.strikeThroughDisplayNameIfMissing),
          attributesUnread(found.attributesUnread), searchResultSuppliedBy(found.supplier)
    {
    }

    // A listed folder entry (times cut to whole seconds); the name is struck through when it goes missing.
    SearchResult(SearchResultSupplier supplier, const FSItemAndAttrs& fsItem,
                 std::optional<std::string> diskKey, bool ignoreSearchLocation);

    // A folder result, as widening makes them: its creation and modification dates are read from the
    // folder (0 when they cannot be read).
    static SearchResult directory(SearchResultSupplier supplier, const std::string& directory,
                                  bool checkToSeeIfItExists);

    // Reads the size and dates the engine left unread; false when the item is gone.
    bool readListedAttributes();

    const Uuid& id() const { return uuid; }
    // The identity of the item within one search: the CRC-64 of its path.
    std::int64_t hashPath() const { return crc64(path); }
    // The absolute file URL text; a folder's ends in "/".
    std::string url() const;

    // The coded form (the peer protocol's item record): thirteen keys in their fixed order, "diskKey"
    // only when present. isRegularFile, foundItems, contentSearchResults, tryCollectSummaryLines, tags
    // and searchResultMatchUsingContent are not coded.
    nlohmann::ordered_json toJsonObject() const;
    std::string toJson() const;
    // Throws SearchResultCodingError for a missing key, a wrong type, a bad URL or UUID, or a supplier
    // number outside 0 to 12.
    static SearchResult fromJsonObject(const nlohmann::json& object);
    static SearchResult fromJson(std::string_view json);
};

} // namespace tarnivo
