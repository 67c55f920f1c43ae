/*
 * Reads tar archives by walking their header blocks, then lists, searches and extracts the
 * members. `parse` goes from header to header through a `Source`, a range reader over memory or an
 * open file, and records where the data of the listed members starts. `open` keeps that source
 * together with the entries, so `contents` and `extract` fetch data later from the same descriptor
 * by offset. `search` looks at names only.
 */
#include "content/search/TarArchive.h"

#include "content/search/ArchiveMembers.h"
#include "platform/fs/FileBytes.h"
#include "platform/types/TypeRegistry.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnivo {

// Reads byte ranges of an archive held in memory or in a file.
class TarArchive::Source {
  public:
    virtual ~Source() = default;
    virtual std::uint64_t size() const = 0;
    // Exactly `length` bytes from `offset`, or none.
    virtual std::optional<std::vector<std::uint8_t>> read(std::uint64_t offset, std::size_t length) const = 0;
};

namespace {

constexpr std::size_t block = 512;
// A pax header's records are read only this far: a path record is never longer.
constexpr std::size_t maxPaxArea = 1 << 20;
// Extraction checks for cancelling and reports progress once per chunk, so this also sets how
// quickly it reacts.
constexpr std::size_t chunkSize = 1 << 18;

// Borrows the bytes, which must outlive it; `parseBlocks` uses it only for the length of one call.
class SpanSource final : public TarArchive::Source {
  public:
    explicit SpanSource(std::span<const std::uint8_t> data) : data(data) {}
    std::uint64_t size() const override { return data.size(); }
    std::optional<std::vector<std::uint8_t>> read(std::uint64_t offset, std::size_t length) const override
    {
        // Compared by subtraction, because `offset + length` could wrap around; the first test
        // keeps the subtraction from going below zero.
        if (offset > data.size() || length > data.size() - offset)
            return std::nullopt;
        return std::vector<std::uint8_t>(data.begin() + offset, data.begin() + offset + length);
    }

  private:
    std::span<const std::uint8_t> data;
};

// Owns the descriptor. The length is the one found at opening, and `pread` takes its own offset,
// so reads share no file position.
class FileSource final : public TarArchive::Source {
  public:
    FileSource(int fd, std::uint64_t length) : fd(fd), length(length) {}
    ~FileSource() override { ::close(fd); }
    std::uint64_t size() const override { return length; }
    std::optional<std::vector<std::uint8_t>> read(std::uint64_t offset, std::size_t count) const override
    {
        if (offset > length || count > length - offset)
            return std::nullopt;
        std::vector<std::uint8_t> bytes(count);
        std::size_t done = 0;
        while (done < count) {
            const ssize_t n = ::pread(fd, bytes.data() + done, count - done, static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return std::nullopt; // truncated meanwhile, or unreadable
            done += static_cast<std::size_t>(n);
        }
        return bytes;
    }

  private:
    int fd;
    std::uint64_t length;
};

std::shared_ptr<const TarArchive::Source> openSource(const std::filesystem::path& file)
{
    auto opened = RegularFile::open(file);
    if (!opened)
        return nullptr;
    auto regular = std::move(opened).value();
    const auto size = static_cast<std::uint64_t>(regular.status().st_size);
    return std::make_shared<FileSource>(regular.release(), size);
}

// The octal or base-256 number of a header field.
std::optional<std::int64_t> octal(std::span<const std::uint8_t> field)
{
    if (field.empty())
        return std::nullopt;
    // Base-256: the high bit of the first byte marks the form and that byte adds nothing to the
    // value; the others are big-endian, so a field ending in 01 00 after zeros is 256.
    if (field[0] & 0x80) {
        std::uint64_t value = 0;
        for (std::size_t i = 1; i < field.size(); ++i) {
            // Below 2^55 a shift by 8 stays below 2^63, so the result fits the signed type.
            if (value >= (std::uint64_t(1) << 55))
                return std::nullopt;
            value = (value << 8) | field[i];
        }
        return static_cast<std::int64_t>(value);
    }
    std::int64_t value = 0;
    for (const std::uint8_t c : field) {
        // NULs and spaces are skipped wherever they stand, so a blank field is 0 and "0000644"
        // with its NUL is 420.
        if (c == 0 || c == ' ')
            continue;
        if (c < '0' || c > '7')
            return std::nullopt;
        // At most 2^60 - 1 gets past this, so times 8 plus 7 just reaches INT64_MAX.
        if (value > (INT64_MAX >> 3))
            return std::nullopt;
        value = value * 8 + (c - '0');
    }
    return value;
}

// The bytes up to the first NUL as UTF-8, invalid sequences replaced; none when empty.
std::optional<std::string> cString(std::span<const std::uint8_t> field)
{
    const auto end = std::find(field.begin(), field.end(), std::uint8_t(0));
    const auto length = static_cast<std::int32_t>(end - field.begin());
    if (length == 0)
        return std::nullopt;
    std::string text;
    text.reserve(static_cast<std::size_t>(length));
    for (std::int32_t i = 0; i < length;) {
        const std::int32_t start = i;
        UChar32 c;
        // Advances `i` even over an ill-formed sequence and then gives a negative `c`, so the loop
        // always moves on.
        U8_NEXT(field.data(), i, length, c);
        if (c < 0)
            text += "\xEF\xBF\xBD";
        else
            text.append(reinterpret_cast<const char*>(field.data()) + start, static_cast<std::size_t>(i - start));
    }
    return text;
}

// Returns the first non-empty "path" record. A record is "length key=value" and a line feed, its
// length counting everything including its own digits: in "16 path=a/b.txt" plus line feed the key
// starts at 3, the value at 8, and 16 - 1 - 8 leaves its 7 characters.
std::optional<std::string> paxPath(std::span<const std::uint8_t> area)
{
    std::size_t r = 0;
    while (r < area.size()) {
        std::size_t i = r;
        std::uint64_t length = 0;
        while (i < area.size() && area[i] >= '0' && area[i] <= '9') {
            length = length * 10 + (area[i] - '0');
            // Stops long before the multiplication above could overflow.
            if (length > area.size())
                return std::nullopt;
            ++i;
        }
        if (i >= area.size() || area[i] != ' ' || length < 1 || r + length > area.size())
            return std::nullopt;
        const std::size_t keyStart = i + 1;
        const std::size_t recordEnd = r + length;
        const auto equals = std::find(area.begin() + keyStart, area.begin() + recordEnd, std::uint8_t('='));
        const std::string_view key(reinterpret_cast<const char*>(area.data()) + keyStart,
                                   static_cast<std::size_t>(equals - area.begin()) - keyStart);
        if (key == "path" && equals != area.begin() + recordEnd) {
            const std::size_t valueStart = static_cast<std::size_t>(equals - area.begin()) + 1;
            if (recordEnd > valueStart + 1)
                return std::string(reinterpret_cast<const char*>(area.data()) + valueStart,
                                   recordEnd - 1 - valueStart);
        }
        r = recordEnd;
    }
    return std::nullopt;
}

bool isZeroBlock(std::span<const std::uint8_t> header)
{
    return std::all_of(header.begin(), header.end(), [](std::uint8_t b) { return b == 0; });
}

// Only the position `h`, the name announced for the next member and whether the last block was
// zero carry over between rounds. Damage breaks out of the loop with the entries found so far.
std::vector<TarArchive::Entry> parse(const TarArchive::Source& source)
{
    std::vector<TarArchive::Entry> entries;
    const std::uint64_t n = source.size();
    std::optional<std::string> pendingName;
    bool previousWasZero = false;
    std::uint64_t h = 0;
    while (h + block <= n && entries.size() < TarArchive::maxEntries) {
        const auto header = source.read(h, block);
        if (!header)
            break;
        const std::span<const std::uint8_t> bytes(*header);
        if (isZeroBlock(bytes)) {
            // Two zero blocks in a row end the archive; a single one is stepped over.
            if (previousWasZero)
                break;
            previousWasZero = true;
            h += block;
            continue;
        }
        previousWasZero = false;
        const auto size = octal(bytes.subspan(124, 12));
        if (!size || *size < 0)
            break;
        const std::uint64_t dataStart = h + block;
        // Data is padded to whole blocks: 700 bytes occupy (700 + 511) / 512 * 512 = 1024, and an
        // empty member occupies 0.
        const std::uint64_t rounded = (static_cast<std::uint64_t>(*size) + block - 1) / block * block;
        // `rounded` is tested before it is subtracted, so `n - rounded` can't wrap. Every listed
        // entry therefore lies within the source as it was measured, which `extract` relies on.
        if (rounded > n || dataStart > n - rounded)
            break;
        const std::uint64_t next = dataStart + rounded;
        const char flag = static_cast<char>(bytes[156]);
        // These headers carry data about the member after them and give no entry of their own. A
        // pax area without a path leaves a long name read earlier in place.
        if (flag == 'x' || flag == 'g' || flag == 'L') {
            // Only the read is capped; `next` still skips the full size.
            const std::size_t wanted = flag == 'L' ? std::min<std::uint64_t>(*size, TarArchive::maxLongName)
                                                   : std::min<std::uint64_t>(*size, maxPaxArea);
            if (const auto data = source.read(dataStart, wanted)) {
                if (flag == 'L')
                    pendingName = cString(*data);
                else if (auto path = paxPath(*data))
                    pendingName = std::move(path);
            }
            h = next;
            continue;
        }
        std::optional<std::string> path = std::move(pendingName);
        // Moving from an optional leaves it engaged, so without the reset the following member
        // would take a leftover name.
        pendingName.reset();
        if (!path) {
            path = cString(bytes.subspan(0, 100));
            // Six bytes, the NUL included: GNU headers have a space there and use the bytes at 345
            // for other fields, so no prefix is taken from them.
            const bool posix = std::equal(bytes.begin() + 257, bytes.begin() + 263, "ustar");
            if (path && posix)
                if (const auto prefix = cString(bytes.subspan(345, 155)))
                    path = *prefix + "/" + *path;
        }
        if (path && !path->empty()) {
            TarArchive::Entry entry;
            entry.path = std::move(*path);
            entry.size = static_cast<std::uint64_t>(*size);
            entry.modified = octal(bytes.subspan(136, 12)).value_or(0);
            // A trailing slash marks a directory whatever the flag; without one, flags other than
            // '5' and '2' count as files.
            entry.category = flag == '5' || entry.path.ends_with('/') ? FoundItem::Category::directory
                             : flag == '2'                            ? FoundItem::Category::link
                                                                      : FoundItem::Category::file;
            entry.dataOffset = static_cast<std::int64_t>(dataStart);
            entries.push_back(std::move(entry));
        }
        h = next;
    }
    return entries;
}

// "._name" beside the member: none for a companion itself.
std::optional<std::string> sidecarPath(const std::string& path)
{
    // "docs/a.txt" gives "docs/._a.txt"; a path ending in a slash has no file name and gives none.
    const auto slash = path.rfind('/');
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    if (file.empty() || file.starts_with("._"))
        return std::nullopt;
    if (slash == std::string::npos)
        return "._" + file;
    return path.substr(0, slash) + "/._" + file;
}

} // namespace

bool TarArchive::canSearch(const std::filesystem::path& file)
{
    return canSearch(file, TypeRegistry::shared().typeIdentifierOfFile(file.string()));
}

bool TarArchive::canSearch(const std::filesystem::path& file, const std::optional<std::string>& type)
{
    const auto& types = TypeRegistry::shared();
    // With a known type the type alone decides, so a ".tar" file of a type that doesn't conform is
    // refused; the extension counts only without a type or when the registry doesn't declare tar.
    if (type && types.isDeclared(TypeIdentifier::tarArchive))
        return types.conformsTo(*type, TypeIdentifier::tarArchive);
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".tar";
}

std::optional<TarArchive> TarArchive::open(const std::filesystem::path& file)
{
    auto source = openSource(file);
    if (!source)
        return std::nullopt;
    auto entries = parse(*source);
    return TarArchive(std::move(source), std::move(entries));
}

// The pointer leads into this archive's own list and is valid only while that list lives.
const TarArchive::Entry* TarArchive::entry(const std::string& forPath) const
{
    const auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.path == forPath; });
    return it == entries_.end() ? nullptr : &*it;
}

std::vector<TarArchive::Entry> TarArchive::parseBlocks(std::span<const std::uint8_t> data)
{
    return parse(SpanSource(data));
}

// Loads the member in one piece, unlike `extract`, which uses this only for the companion.
std::optional<std::vector<std::uint8_t>> TarArchive::contents(const Entry& entry) const
{
    if (entry.dataOffset < 0 || entry.size > maxMemberSize)
        return std::nullopt;
    return source->read(static_cast<std::uint64_t>(entry.dataOffset), static_cast<std::size_t>(entry.size));
}

std::optional<TarArchive::ExtractError> TarArchive::extract(const std::filesystem::path& archive,
                                                            const std::string& entryPath,
                                                            const std::filesystem::path& destination,
                                                            const ContentProgress& progress)
{
    if (progress.isCancelled())
        return ExtractError::cancelled;
    const auto tar = open(archive);
    if (!tar)
        return ExtractError::corrupt;
    const Entry* member = tar->entry(entryPath);
    if (!member)
        return ExtractError::notFound;
    if (member->size > maxMemberSize)
        return ExtractError::tooLarge;
    if (member->dataOffset < 0 || member->size > tar->source->size() - static_cast<std::uint64_t>(member->dataOffset))
        return ExtractError::corrupt;
    progress.report(0);
    std::uint64_t offset = static_cast<std::uint64_t>(member->dataOffset);
    std::uint64_t left = member->size;
    // Cancelling and a failed write both make the callback return false; this flag tells them
    // apart, so it is tested first below.
    bool cancelled = false;
    const bool written =
        ArchiveMembers::writeMemberFile(destination, member->size, [&](const ArchiveMembers::ChunkSink& write) {
            while (left > 0) {
                if (progress.isCancelled()) {
                    cancelled = true;
                    return false;
                }
                const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(left, chunkSize));
                const auto bytes = tar->source->read(offset, count);
                if (!bytes || !write(*bytes))
                    return false;
                offset += count;
                left -= count;
                // `size` can't be 0 inside this loop. A member of 600,000 bytes goes in chunks of
                // 262,144, 262,144 and 75,712, reporting about 44, 87 and 100.
                progress.report(static_cast<float>(member->size - left) * 100.0f / static_cast<float>(member->size));
            }
            return true;
        });
    if (cancelled)
        return ExtractError::cancelled;
    if (!written)
        return ExtractError::writeFailed;
    // Applied once the file is written. A companion that is absent, too large or unreadable leaves
    // the extraction a success.
    if (const auto sidecar = sidecarPath(member->path))
        if (const Entry* companion = tar->entry(*sidecar); companion && companion->size <= AppleDouble::maxCompanionSize)
            if (const auto bytes = tar->contents(*companion))
                AppleDouble::apply(*bytes, destination);
    progress.report(100);
    return std::nullopt;
}

std::vector<FoundItem> TarArchive::search(const std::filesystem::path& file, const std::vector<std::string>& words,
                                          bool allWords, bool caseSensitive, const ContentProgress& progress)
{
    // Tested first, so that a search without usable words doesn't open the archive.
    if (!ArchiveMembers::hasSearchableWord(words))
        return {};
    const auto tar = open(file);
    if (!tar)
        return {};
    return ArchiveMembers::searchNames(
        tar->entries(), words, allWords, caseSensitive, progress,
        [](const Entry& entry, const std::string& name) -> std::optional<FoundItem> {
            return FoundItem{entry.category, name, "", entry.path, entry.size, entry.modified, std::nullopt};
        });
}

} // namespace tarnivo
