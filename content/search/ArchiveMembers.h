#pragma once

#include "content/ZipArchive.h"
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

// True when some word is not empty: with none, a name search matches nothing and needs no listing.
bool hasSearchableWord(const std::vector<std::string>& words);

// The members whose name holds the words, in listing order, with progress every 4,096 members; a
// cancel ends the listing with what was found. AppleDouble companions ("._" names) are never listed;
// `makeItem` turns a matching member into its found item, or none for a member that never lists.
template <typename Entry, typename MakeItem>
std::vector<FoundItem> searchNames(const std::vector<Entry>& entries, const std::vector<std::string>& words,
                                   bool allWords, bool caseSensitive, const ContentProgress& progress,
                                   MakeItem makeItem)
{
    std::vector<FoundItem> items;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i % 4096 == 0) {
            if (progress.isCancelled())
                return items;
            progress.report(static_cast<float>(i) * 100.0f / static_cast<float>(entries.size()));
        }
        const auto& entry = entries[i];
        const std::string name = memberName(entry.path);
        if (name.starts_with("._") || !containsWords(name, words, allWords, caseSensitive))
            continue;
        if (std::optional<FoundItem> item = makeItem(entry, name))
            items.push_back(std::move(*item));
    }
    return items;
}

// Creates `destination` afresh (never through a link, never over an existing file, mode 0600) and
// has `produce` write the member through the sink it is given, at most `declaredSize` bytes in all:
// more, or a failed write, makes the sink answer false from then on. `produce` answers false when it
// fails itself (a read, damage, a cancel). Whatever fails, no file is left.
using ChunkSink = std::function<bool(std::span<const std::uint8_t>)>;
using MemberProducer = std::function<bool(const ChunkSink&)>;
bool writeMemberFile(const std::filesystem::path& destination, std::uint64_t declaredSize,
                     const MemberProducer& produce, int* errorNumber = nullptr);

} // namespace ArchiveMembers

// AppleDouble companions: the resource fork and Finder information become the extended attributes
// "user.com.apple.ResourceFork" and "user.com.apple.FinderInfo" of the file, never through a link.
// Failures are ignored.
namespace AppleDouble {
// The largest companion read: far more than an extended attribute can hold.
inline constexpr std::uint64_t maxCompanionSize = 1 << 20;
void apply(std::span<const std::uint8_t> data, const std::filesystem::path& to);
} // namespace AppleDouble

} // namespace tarnivo
