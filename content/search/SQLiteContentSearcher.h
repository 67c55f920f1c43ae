#pragma once

#include "content/ZipArchive.h"
#include "core/Clock.h"
#include "protocol/FoundItem.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tarnivo {

// Looks for words in the rows of an SQLite database from outside: opened read-only and immutable,
// defensive, with trusted_schema off and a time limit on every statement. One found item per
// matching row, at most ten, then a notice when more matched.
namespace SQLiteContentSearcher {

inline constexpr std::size_t maxTables = 2000;
inline constexpr std::size_t maxRowsPerTable = 200'000;
inline constexpr std::size_t maxCellCharacters = 4096;
inline constexpr std::size_t rowsBetweenCancelChecks = 1024;
inline constexpr std::size_t maxRowItems = 10;
inline constexpr std::size_t maxTitleCharacters = 200;
// How long one database may be read.
inline constexpr auto timeLimit = std::chrono::seconds(20);

// The extension is "sqlite", "sqlite3" or "db" and the file starts with the SQLite header.
bool canSearch(const std::filesystem::path& file);
std::vector<FoundItem> search(const std::filesystem::path& file, const std::vector<std::string>& words,
                              bool allWords, bool caseSensitive, const ContentProgress& progress,
                              std::shared_ptr<const Clock> clock = Clock::shared());

// "file:" and the path percent-encoded, read-only and immutable.
std::string databaseURI(const std::filesystem::path& file);

} // namespace SQLiteContentSearcher

} // namespace tarnivo
