#pragma once

#include "protocol/FoundItem.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarnivo {

// What the archive readers share: member names, name matching, member files and AppleDouble data.
namespace ArchiveMembers {

// The last path component of a member path, one trailing "/" ignored.
std::string memberName(std::string_view path);

// Some word (or, with allWords, every word) occurs in the text. Case-sensitive compares exactly;
// otherwise case and diacritics are ignored. Empty words are dropped; none left matches nothing.
bool containsWords(std::string_view text, const std::vector<std::string>& words, bool allWords,
                   bool caseSensitive);

// Creates `destination` afresh (never through a link, never over an existing file, mode 0600) and
// writes what `next` hands out, at most `declaredSize` bytes in all; more is an error. `next`
// gives an empty chunk at the end and none on a read failure.
using ChunkSource = std::function<std::optional<std::vector<std::uint8_t>>()>;
bool writeMemberFile(const std::filesystem::path& destination, std::uint64_t declaredSize, const ChunkSource& next,
                     int* errorNumber = nullptr);
bool writeMemberFile(const std::filesystem::path& destination, std::span<const std::uint8_t> bytes,
                     int* errorNumber = nullptr);

} // namespace ArchiveMembers

// AppleDouble companions: the resource fork and Finder information become the extended attributes
// "user.com.apple.ResourceFork" and "user.com.apple.FinderInfo" of the file, never through a link.
// Failures are ignored.
namespace AppleDouble {
void apply(std::span<const std::uint8_t> data, const std::filesystem::path& to);
} // namespace AppleDouble

} // namespace tarnivo
