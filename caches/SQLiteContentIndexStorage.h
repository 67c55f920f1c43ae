#pragma once

#include "caches/ContentIndexDB.h"
#include "caches/ContentIndexStorage.h"

#include <chrono>
#include <filesystem>

namespace tarnivo {

// The storage engine of current-format cache files: items are `fsitem` rows, a document's words its
// `content_fts` row, the document information the `meta` key "documentInfo". Content searches are
// FTS5 expressions made only of quoted terms, bound as a parameter.
class SQLiteContentIndexStorage final : public ContentIndexStorage {
  public:
    explicit SQLiteContentIndexStorage(const std::filesystem::path& url, mode_t mode = defaultCacheFileMode);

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

    // The text as one FTS5 string: wrapped in double quotes, inner double quotes doubled.
    static std::string quoted(const std::string& text);

    ContentIndexDB& contentIndexDB() { return contentIndexDB_; }

  private:
    // Runs one change of a build inside the open batch, which ends after changesPerBatch changes
    // or once it is older than batchAge, so a stopped process loses little. A change that may not
    // end the batch is committed with the next one: a document's words go in with its item.
    void batched(const std::function<void()>& change, bool mayEndBatch = true);

    static constexpr int changesPerBatch = 500;
    static constexpr std::chrono::milliseconds batchAge{1000};

    std::optional<std::string> substringGroup(const std::string& word);
    std::optional<std::string> group(const std::string& word, bool wholeWords);

    ContentIndexDB contentIndexDB_;
    int changesInBatch_ = 0;
    std::chrono::steady_clock::time_point batchStart_;
};

} // namespace tarnivo
