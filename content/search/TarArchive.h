#pragma once

#include "content/ZipArchive.h"
#include "protocol/FoundItem.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tarnivo {

// A plain tar archive: ustar with name prefixes, pax "path" records and GNU long names. Only the
// headers are read into memory; member data is read from the file when it is needed, so neither a
// large archive nor one truncated meanwhile costs more than its headers.
class TarArchive {
  public:
    struct Entry {
        std::string path;
        FoundItem::Category category = FoundItem::Category::file;
        std::uint64_t size = 0;
        std::int64_t modified = 0; // seconds since 1970, 0 when unreadable
        std::int64_t dataOffset = 0;
    };
    enum class ExtractError { notFound, corrupt, tooLarge, cancelled, writeFailed };

    static constexpr std::uint64_t maxMemberSize = 2'000'000'000;
    static constexpr std::size_t maxEntries = 500'000;
    static constexpr std::size_t maxLongName = 8192;

    // By type identifier when the file has one, else by the extension "tar".
    static bool canSearch(const std::filesystem::path& file);
    static bool canSearch(const std::filesystem::path& file, const std::optional<std::string>& type);
    static bool canExtract(const std::filesystem::path& file) { return canSearch(file); }

    // Absent only when the file can't be opened.
    static std::optional<TarArchive> open(const std::filesystem::path& file);
    const std::vector<Entry>& entries() const { return entries_; }
    // The first entry whose stored path is exactly `forPath`.
    const Entry* entry(const std::string& forPath) const;

    // The member list of an archive's bytes; damage ends the list early.
    static std::vector<Entry> parseBlocks(std::span<const std::uint8_t> data);

    // Writes one member to a new file at `destination` and applies its "._" companion.
    static std::optional<ExtractError> extract(const std::filesystem::path& archive, const std::string& entryPath,
                                               const std::filesystem::path& destination,
                                               const ContentProgress& progress = ContentProgress::none());
    // The members whose names hold the words, companions left out.
    static std::vector<FoundItem> search(const std::filesystem::path& file, const std::vector<std::string>& words,
                                         bool allWords, bool caseSensitive, const ContentProgress& progress);

    // The member's bytes, read in chunks and checked against the file's length.
    std::optional<std::vector<std::uint8_t>> contents(const Entry& entry) const;

    class Source;

  private:
    TarArchive(std::shared_ptr<const Source> source, std::vector<Entry> entries)
        : source(std::move(source)), entries_(std::move(entries))
    {
    }
    std::shared_ptr<const Source> source;
    std::vector<Entry> entries_;
};

} // namespace tarnivo
