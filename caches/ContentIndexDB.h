#pragma once

#include "caches/ContentIndexFSItem.h"
#include "caches/SQLiteConnection.h"

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace tarnivo {

// One cache file in the current format: an SQLite database with the item table `fsitem`, the
// full-text table `content_fts` (one row of distinct words per document, rowid = item id), its
// vocabulary `content_fts_vocab` and the key/value table `meta`. The journal is WAL while open and
// DELETE after close; a file only read keeps its modification date. Every operation holds one
// recursive lock.
class ContentIndexDB final {
  public:
    class IndexError : public std::runtime_error {
      public:
        enum class Kind { open, sql };
        IndexError(Kind kind, const std::string& message);
        Kind kind() const { return kind_; }
        const std::string& message() const { return message_; }

      private:
        Kind kind_;
        std::string message_;
    };

    static constexpr int schemaVersion = 1;

    // A new file is made with `mode` (shared copies follow their folder's).
    explicit ContentIndexDB(const std::filesystem::path& url, mode_t mode = defaultCacheFileMode);
    ~ContentIndexDB();
    ContentIndexDB(const ContentIndexDB&) = delete;
    ContentIndexDB& operator=(const ContentIndexDB&) = delete;

    void close();

    void upsertFSItem(const ContentIndexFSItem& item);
    std::optional<ContentIndexFSItem> fsItem(std::uint32_t id);
    std::vector<ContentIndexFSItem> children(std::uint32_t ofParent);
    void iterateFSItems(const std::function<void(const ContentIndexFSItem&)>& visitor);
    // Removes the item, everything below it and their word rows.
    void deleteSubtree(std::uint32_t id);
    std::uint32_t nextFSItemID();
    // Replaces the document's word row by its distinct words.
    void indexDocument(std::uint32_t id, const std::unordered_map<std::string, std::size_t>& words);
    // Runs a full-text match with the expression bound as a parameter.
    std::vector<std::uint32_t> matchIDsOnly(const std::string& expression);
    std::vector<std::string> allWords();
    // Vocabulary terms containing the fragment literally, ASCII letters in any case (as LIKE). The
    // vocabulary is read once per state of the file and kept for the next searches: every change
    // of the words writes a fresh random stamp under the meta key "vocabularyStamp" in its own
    // transaction, and a kept vocabulary is used only while the file holds the stamp it was read with.
    std::vector<std::string> words(const std::string& containing);
    std::optional<std::string> meta(const std::string& key);
    void setMeta(const std::string& key, const std::string& value);
    void deleteAll();
    void incrementalVacuum();
    // Changes made between the two calls are committed together (one sync and one full-text segment
    // instead of one per change); reads on this connection see them at once. Without a batch every
    // change commits by itself.
    void beginBatch();
    void endBatch();
    bool inBatch();

    // True when the file starts with the 16-byte SQLite header.
    static bool looksLikeSQLiteFile(const std::filesystem::path& url);
    // Whether a file is a closed cache file of this format with content, read without changing anything
    // (no journal mode switched, no side file made): a regular file, not a link, not cut short, in the
    // rollback journal a closed cache is left in, whose schema version and tables are ours.
    static bool isCacheFile(const std::filesystem::path& url);

  private:
    void configure();
    // Puts the file in WAL mode before the connection's first change.
    void useWAL();
    void exec(const std::string& sql);
    // Runs body as one transaction: all of its changes or none.
    void atomically(const std::function<void()>& body);
    // Writes a new vocabulary stamp; the caller's transaction holds it with the change of words.
    void stampVocabulary();
    // The vocabulary, one term per line, with the stamp it is kept under read from the same snapshot.
    std::shared_ptr<const std::string> stampAndVocabulary();
    int readPragmaInt(const char* sql, int fallback);
    [[noreturn]] void fail(int rc, const std::string& statement = {});
    std::string errorText();
    bool rowFromStatement(sqlite3_stmt* stmt, ContentIndexFSItem& row);
    void finalizeStatements();

    std::recursive_mutex lock_;
    sqlite3* db_ = nullptr;
    std::filesystem::path dbURL_;
    sqlite3_stmt* fsitemUpsertStmt_ = nullptr;
    sqlite3_stmt* fsitemSelectStmt_ = nullptr;
    sqlite3_stmt* fsitemChildrenStmt_ = nullptr;
    sqlite3_stmt* fsitemDeleteStmt_ = nullptr;
    sqlite3_stmt* fsitemMaxIDStmt_ = nullptr;
    sqlite3_stmt* ftsDeleteStmt_ = nullptr;
    sqlite3_stmt* ftsRowStmt_ = nullptr;
    sqlite3_stmt* ftsInsertStmt_ = nullptr;
    sqlite3_stmt* metaGetStmt_ = nullptr;
    sqlite3_stmt* metaSetStmt_ = nullptr;
    sqlite3_stmt* fsitemCountStmt_ = nullptr;
    std::optional<struct timespec> modificationDateAtOpen_;
    std::int32_t totalChangesAtOpen_ = 0;
    std::int32_t schemaVersionAtOpen_ = 0;
    bool wal_ = false;
    bool batch_ = false;
    std::mt19937_64 stamps_;
};

} // namespace tarnivo
