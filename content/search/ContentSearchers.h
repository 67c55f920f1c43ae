#pragma once

#include "content/ZipArchive.h"
#include "protocol/FoundItem.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tarnivo {

// A reader that finds words among the names or rows inside a file.
struct ContentSearcher {
    const char* name;
    // With the file's type identifier, when it has one, read once by the caller.
    bool (*canSearch)(const std::filesystem::path& file, const std::optional<std::string>& type);
    std::vector<FoundItem> (*search)(const std::filesystem::path& file, const std::vector<std::string>& words,
                                     bool allWords, bool caseSensitive, const ContentProgress& progress);
};

// A reader that takes one member out of an archive into a new file.
struct ContentExtractor {
    // A member as listed: its stored path, size and modification time.
    struct Member {
        std::string path;
        bool isDirectory = false;
        bool isLink = false;
        std::uint64_t size = 0;
        std::int64_t modified = 0;
    };

    const char* name;
    bool (*canExtract)(const std::filesystem::path& file, const std::optional<std::string>& type);
    // None when the archive can't be read; damage ends the list early.
    std::optional<std::vector<Member>> (*members)(const std::filesystem::path& archive);
    // An error text, or none once the member is written.
    std::optional<std::string> (*extract)(const std::filesystem::path& archive, const std::string& entryPath,
                                          const std::filesystem::path& destination, const ContentProgress& progress);
};

// The zip members' name search and extraction, beside the zip directory reader.
namespace ZipMembers {
bool canSearch(const std::filesystem::path& file);
bool canSearch(const std::filesystem::path& file, const std::optional<std::string>& type);
std::vector<FoundItem> search(const std::filesystem::path& file, const std::vector<std::string>& words, bool allWords,
                              bool caseSensitive, const ContentProgress& progress);
// Writes the member (stored or deflated, length and CRC checked) and applies its "__MACOSX/" companion.
std::optional<ZipArchive::ExtractError> extract(const std::filesystem::path& archive, const std::string& entryPath,
                                                const std::filesystem::path& destination,
                                                const ContentProgress& progress = ContentProgress::none());
// "__MACOSX/dir/._name" for "dir/name"; none for a companion.
std::optional<std::string> sidecarPath(const std::string& path);
} // namespace ZipMembers

namespace ContentSearchers {
// Zip, tar, SQLite, in that order.
const std::vector<ContentSearcher>& all();
const ContentSearcher* searcher(const std::filesystem::path& file);
const ContentSearcher* searcher(const std::filesystem::path& file, const std::optional<std::string>& type);
} // namespace ContentSearchers

namespace ContentExtractors {
// Zip, tar.
const std::vector<ContentExtractor>& all();
const ContentExtractor* extractor(const std::filesystem::path& file);
const ContentExtractor* extractor(const std::filesystem::path& file, const std::optional<std::string>& type);
} // namespace ContentExtractors

} // namespace tarnivo
