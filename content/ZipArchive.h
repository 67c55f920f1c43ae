#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/ContentProgress.h"
#include "core/Result.h"
#include "platform/fs/FileBytes.h"

namespace tarnivo {

// A zip archive read from its central directory. Of a file only the end record, the directory (a
// step at a time) and the members asked for are read, never mapped, so neither a large archive
// costs its size in memory nor does a file truncated meanwhile fault the reader.
class ZipArchive {
  public:
    enum class Category { file, directory, link };

    struct Entry {
        std::string path; // as stored, "/"-separated
        Category category = Category::file;
        std::int64_t modified = 0; // seconds since 1970
        std::uint32_t crc32 = 0;
        std::uint16_t method = 0; // 0 stored, 8 deflated
        std::int64_t compressedSize = 0;
        std::int64_t uncompressedSize = 0;
        std::int64_t localHeaderOffset = 0;
    };

    // writeFailed: the sink refused a piece.
    enum class ExtractError { notFound, unsupportedMethod, corrupt, tooLarge, cancelled, writeFailed };
    using Bytes = std::vector<std::uint8_t>;
    // Takes one piece of a member; false ends the member with writeFailed.
    using Sink = std::function<bool(std::span<const std::uint8_t>)>;

    static constexpr std::int64_t maxUncompressedSize = 2'000'000'000;
    // The largest piece a sink is handed.
    static constexpr std::size_t pieceSize = 0x40000;
    static constexpr std::size_t maxEntries = 500'000;

    // Absent only when the file can't be opened as a regular file; a damaged directory gives fewer
    // or no entries.
    static std::optional<ZipArchive> open(const std::filesystem::path& file);
    explicit ZipArchive(RegularFile file);
    explicit ZipArchive(Bytes data);

    const std::vector<Entry>& entries() const { return entries_; }
    const Entry* entry(const std::string& forPath) const;
    // The uncompressed bytes of one of this archive's entries, handed to `sink` piece by piece as they
    // are read, so only a piece is held whatever the entry claims; tooLarge, before any work, for an
    // entry that claims more than `limit` bytes, and corrupt for a byte beyond the claim. Length and CRC
    // are checked at the end: on any error the pieces already handed over are to be dropped.
    std::optional<ExtractError> decompress(const Entry& entry, const ContentProgress& progress, const Sink& sink,
                                           std::int64_t limit = maxUncompressedSize) const;
    // The same, collected: no more than the entry really holds (and at most its claim) is ever held.
    Result<Bytes, ExtractError> decompress(const Entry& entry, const ContentProgress& progress,
                                           std::int64_t limit = maxUncompressedSize) const;

    static std::vector<Entry> parseCentralDirectory(std::span<const std::uint8_t> data);
    // Raw deflate data to exactly `expectedSize` bytes. The output grows with what the data really
    // holds, so a member that merely claims a large size costs nothing, and a byte beyond the claim
    // is refused.
    static Result<Bytes, ExtractError> rawInflate(std::span<const std::uint8_t> input, std::int64_t expectedSize,
                                                  const ContentProgress& progress);

    class Source;

  private:
    explicit ZipArchive(std::shared_ptr<const Source> source);
    std::shared_ptr<const Source> source;
    std::vector<Entry> entries_;
};

} // namespace tarnivo
