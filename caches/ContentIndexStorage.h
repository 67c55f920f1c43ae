#pragma once

#include "caches/ContentIndexFSItem.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace tarnivo {

// The storage protocol between a content cache and its cache file. Requirements that can fail
// throw the engine's error; loadFSItem, documentIDs and searchContent read failures as absent or
// empty. Writes come from one build thread at a time; reads may come from other threads at once.
class ContentIndexStorage {
  public:
    virtual ~ContentIndexStorage() = default;

    virtual void close() = 0;
    virtual void saveDocumentInfo(const std::string& json) = 0;
    virtual std::optional<std::vector<std::uint8_t>> loadDocumentInfoJSON() = 0;
    virtual void writeFSItem(const ContentIndexFSItem& item) = 0;
    virtual std::optional<ContentIndexFSItem> loadFSItem(std::uint32_t id) = 0;
    // Removes the item and everything below it.
    virtual void removeFSItem(std::uint32_t withID) = 0;
    virtual std::vector<std::uint32_t> childIDs(std::uint32_t ofParent) = 0;
    virtual std::uint32_t newFSItemID() = 0;
    // A throwing visitor ends the iteration; its error passes on.
    virtual void iterateFSItems(const std::function<void(const ContentIndexFSItem&)>& visitor) = 0;
    virtual void deleteAllFSItemsAndWords() = 0;
    virtual void indexWords(std::uint32_t fileID,
                            const std::unordered_map<std::string, std::size_t>& words) = 0;
    virtual void finishIndexing() = 0;
    virtual void purgeAndCompact() = 0;
    virtual std::vector<std::string> allWords() = 0;
    virtual std::vector<std::uint32_t> documentIDs(const std::string& forExactWord) = 0;
    // Documents holding any (allWords off) or every (on) of the words and none of the excluded
    // words; without wholeWords a word also matches every indexed word containing it.
    virtual std::unordered_map<std::uint32_t, std::int64_t>
    searchContent(const std::vector<std::string>& forWords, const std::vector<std::string>& excludingWords,
                  bool wholeWords, bool allWords) = 0;
};

} // namespace tarnivo
