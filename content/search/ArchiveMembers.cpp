/*
 * Matches member names against search words, writes one member to a new file, and turns
 * AppleDouble data into extended attributes. The functions share no state. In writeMemberFile the
 * producer drives the writing through a sink, and the first error recorded there decides both the
 * return value and whether the file is removed.
 */
#include "content/search/ArchiveMembers.h"

#include "content/search/ContentTextMatch.h"
#include "core/WriteAll.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace tarnivo {

namespace ArchiveMembers {

std::string memberName(std::string_view path)
{
    // "a/b/" gives "b", while "a//" gives an empty name, since one slash goes and the other then
    // ends the path.
    if (path.ends_with('/'))
        path.remove_suffix(1);
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool hasSearchableWord(const std::vector<std::string>& words)
{
    return std::any_of(words.begin(), words.end(), [](const std::string& w) { return !w.empty(); });
}

bool containsWords(std::string_view text, const std::vector<std::string>& words, bool allWords, bool caseSensitive)
{
    std::vector<std::string> wanted;
    for (const auto& word : words)
        if (!word.empty())
            wanted.push_back(word);
    // Without this, all_of over an empty list would be true and allWords would match every text.
    if (wanted.empty())
        return false;
    const auto occurs = [&](const std::string& word) {
        if (caseSensitive)
            return text.find(word) != std::string_view::npos;
        // One word per match call, because the choice between all and any is made below.
        ContentTextMatch::Options options;
        options.wordsOfInterest = {word};
        options.stopAtFirstMatch = true;
        return ContentTextMatch::match(text, options).has_value();
    };
    return allWords ? std::all_of(wanted.begin(), wanted.end(), occurs)
                    : std::any_of(wanted.begin(), wanted.end(), occurs);
}

bool writeMemberFile(const std::filesystem::path& destination, std::uint64_t declaredSize,
                     const MemberProducer& produce, int* errorNumber)
{
    // An existing name fails here with EEXIST and returns before any unlink, so the file already
    // there survives.
    const int fd = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errorNumber)
            *errorNumber = errno;
        return false;
    }
    std::uint64_t written = 0;
    int error = 0;
    const ChunkSink sink = [&](std::span<const std::uint8_t> chunk) {
        // While error is 0, written never exceeds declaredSize, so the subtraction can't wrap.
        // With 10 declared and 8 written, a chunk of 3 gives EFBIG and none of it is written.
        if (error == 0 && chunk.size() > declaredSize - written)
            error = EFBIG;
        if (error == 0)
            error = writeAll(fd, {reinterpret_cast<const char*>(chunk.data()), chunk.size()});
        written += chunk.size();
        return error == 0;
    };
    // EIO stands in only when the sink recorded nothing, so an earlier EFBIG or write error is
    // kept.
    if (!produce(sink) && error == 0)
        error = EIO;
    // The close runs even after an error, and its own failure counts, since a write error may
    // surface only here.
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0) {
        ::unlink(destination.c_str());
        if (errorNumber)
            *errorNumber = error;
        return false;
    }
    return true;
}

} // namespace ArchiveMembers

namespace AppleDouble {

namespace {

// The caller must make sure that four bytes exist from `at` on.
std::uint32_t readU32BE(std::span<const std::uint8_t> d, std::size_t at)
{
    return (std::uint32_t(d[at]) << 24) | (std::uint32_t(d[at + 1]) << 16) | (std::uint32_t(d[at + 2]) << 8) |
           std::uint32_t(d[at + 3]);
}

} // namespace

void apply(std::span<const std::uint8_t> data, const std::filesystem::path& to)
{
    if (data.size() < 26 || readU32BE(data, 0) != 0x00051607)
        return;
    const std::size_t count = (std::size_t(data[24]) << 8) | data[25];
    for (std::size_t i = 0; i < count; ++i) {
        // Entries are 12 bytes each after a 26-byte header: entry 1 starts at 38 and needs 50
        // bytes of data. A count larger than the data holds ends the loop at the first incomplete
        // entry.
        const std::size_t at = 26 + 12 * i;
        if (data.size() < at + 12)
            break;
        const std::uint32_t id = readU32BE(data, at);
        const std::uint64_t offset = readU32BE(data, at + 4);
        const std::uint64_t length = readU32BE(data, at + 8);
        // Both values are 64-bit, so the sum of two 32-bit numbers can't wrap past the check. A
        // bad entry is skipped and later ones still apply.
        if (length == 0 || offset + length > data.size())
            continue;
        // Flags of 0 create or replace, so a repeated id leaves the last value that could be set.
        const char* name = id == 2 ? "user.com.apple.ResourceFork" : id == 9 ? "user.com.apple.FinderInfo" : nullptr;
        if (name)
            (void)::lsetxattr(to.c_str(), name, data.data() + offset, length, 0);
    }
}

} // namespace AppleDouble

} // namespace tarnivo
