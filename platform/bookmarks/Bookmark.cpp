/*
 * Turns a file's path and its stat identity into one flat byte record and back. Writing stats the
 * file and appends fixed-width fields, then the raw path; resolving checks the layout before it
 * reads a field, stats the stored path again and compares device and inode. The one-argument
 * resolve runs through the two-argument one, so both apply the same checks.
 */
#include "platform/bookmarks/Bookmark.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace tarnivo {

namespace {

constexpr std::uint8_t magic[3] = {'T', 'B', 'M'};
// Magic and version, device, inode, path length: 24 bytes. The offsets 4, 12 and 20 read in
// resolve follow from this layout and must change with it.
constexpr std::size_t headerSize = 4 + 8 + 8 + 4;

void putLE(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes)
{
    // Low byte first whatever the host's byte order: 0x0102 in 4 bytes becomes 02 01 00 00.
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::uint64_t getLE(std::span<const std::uint8_t> data, std::size_t at, int bytes)
{
    std::uint64_t value = 0;
    // Nothing is bounds-checked here, so the caller must know that at + bytes fits. Widening
    // before the shift keeps the bytes above the fourth.
    for (int i = 0; i < bytes; ++i)
        value |= std::uint64_t(data[at + i]) << (8 * i);
    return value;
}

Error bookmarkError(Bookmark::Code code, std::string message)
{
    return Error{"Bookmark", code, std::move(message)};
}

} // namespace

std::optional<std::vector<std::uint8_t>> Bookmark::bookmarkData(const std::filesystem::path& file)
{
    struct stat st {};
    if (file.empty() || ::stat(file.c_str(), &st) != 0)
        return std::nullopt;
    const std::string& path = file.native();
    // The length field has four bytes; a longer path would be cut in it and never match on
    // reading.
    if (path.size() > UINT32_MAX)
        return std::nullopt;
    std::vector<std::uint8_t> out(std::begin(magic), std::end(magic));
    out.push_back(version);
    putLE(out, st.st_dev, 8);
    putLE(out, st.st_ino, 8);
    putLE(out, path.size(), 4);
    out.insert(out.end(), path.begin(), path.end());
    return out;
}

Result<std::filesystem::path> Bookmark::resolve(std::span<const std::uint8_t> data)
{
    auto resolved = resolve(data, {});
    if (!resolved)
        return resolved.error();
    return std::move(resolved).value().path;
}

Result<Bookmark::Resolution>
Bookmark::resolve(std::span<const std::uint8_t> data,
                  const std::function<bool(const std::filesystem::path&)>& standsForTheBookmarkedFile)
{
    if (data.size() < headerSize || std::memcmp(data.data(), magic, sizeof magic) != 0 || data[3] != version)
        return bookmarkError(malformed, "not a bookmark of this version");
    const std::uint64_t device = getLE(data, 4, 8);
    const std::uint64_t inode = getLE(data, 12, 8);
    const std::uint64_t length = getLE(data, 20, 4);
    // The size check above keeps this subtraction from wrapping. A 30-byte record must state a
    // length of exactly 6.
    if (length != data.size() - headerSize || length == 0)
        return bookmarkError(malformed, "bookmark path length does not match");
    std::filesystem::path path(std::string(reinterpret_cast<const char*>(data.data() + headerSize), length));
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return bookmarkError(notFound, "bookmarked file not found: " + path.string() + ": " +
                                           std::strerror(errno));
    // An inode number is unique only within its device, so both must match.
    if (st.st_dev == device && st.st_ino == inode)
        return Resolution{std::move(path), false};
    if (standsForTheBookmarkedFile && standsForTheBookmarkedFile(path))
        return Resolution{std::move(path), true};
    return bookmarkError(replaced, "bookmarked file was replaced: " + path.string());
}

} // namespace tarnivo
