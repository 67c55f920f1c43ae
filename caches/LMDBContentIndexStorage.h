#pragma once

#include "caches/ContentIndexStorage.h"
#include "caches/SimpleLMDB.h"
#include "caches/WordContainer.h"

#include <filesystem>
#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace tarnivo {

// The storage engine of legacy single-file LMDB cache files. Keys are a one-letter group followed by
// a key text: "F"+id item records (and "Fprivate.lastAutoID", the id counter), "C"+id packed
// delta-coded child lists, "Kdead" the packed ids of removed items, "W"+word word containers,
// "DdocumentInfo" the document information JSON. The store is opened and closed by the cache object.
class LMDBContentIndexStorage final : public ContentIndexStorage {
  public:
    LMDBContentIndexStorage(std::shared_ptr<SimpleLMDB> db, std::filesystem::path localDBFile);

    void close() override;
    void saveDocumentInfo(const std::string& json) override;
    std::optional<std::vector<std::uint8_t>> loadDocumentInfoJSON() override;
    void writeFSItem(const ContentIndexFSItem& item) override;
    std::optional<ContentIndexFSItem> loadFSItem(std::uint32_t id) override;
    void removeFSItem(std::uint32_t withID) override;
    std::vector<std::uint32_t> childIDs(std::uint32_t ofParent) override;
    std::uint32_t newFSItemID() override;
    void iterateFSItems(const std::function<void(const ContentIndexFSItem&)>& visitor) override;
    void deleteAllFSItemsAndWords() override;
    void indexWords(std::uint32_t fileID, const std::unordered_map<std::string, std::size_t>& words) override;
    void finishIndexing() override;
    void purgeAndCompact() override;
    std::vector<std::string> allWords() override;
    std::vector<std::uint32_t> documentIDs(const std::string& forExactWord) override;
    std::unordered_map<std::uint32_t, std::int64_t>
    searchContent(const std::vector<std::string>& forWords, const std::vector<std::string>& excludingWords,
                  bool wholeWords, bool allWords) override;

    static constexpr std::size_t wordCacheSizeMax = 100000;
    static constexpr std::size_t maxWordBytes = 256;
    static constexpr std::size_t scanBatchSize = 2500;
    static constexpr std::size_t purgeThreshold = 25000;
    static constexpr std::size_t purgeWriteBatch = 10000;

  private:
    std::shared_ptr<WordContainer> findExact(const std::string& word);
    void flushWordCache();
    void writeWordContainers(const std::vector<std::shared_ptr<WordContainer>>& containers,
                             bool purgeDeadIds);
    void purgeWordContainers();
    std::vector<std::shared_ptr<WordContainer>> findWordInWordContainers(const std::string& word,
                                                                         bool wholeWords);
    std::vector<std::uint32_t> loadDeadIds();

    std::shared_ptr<SimpleLMDB> db_;
    std::filesystem::path localDBFile_;
    std::unordered_map<std::string, std::shared_ptr<WordContainer>> wordCache_;
};

} // namespace tarnivo
