/*
 * Lists the members of a ZIP archive and extracts them, from memory or from a file, without
 * loading a file whole. A source answers reads of byte ranges; the constructor parses the central
 * directory through it once, and the entries stay fixed for later lookups. Extraction goes back to
 * the member's local header, finds the data behind it and passes it to a sink in pieces, with a
 * running checksum. Sizes and offsets come from the archive itself, so they are compared with the
 * source's length before use. Size and checksum are settled only after the last piece, so a sink's
 * output counts only once extraction returns no error.
 */
#include "content/ZipArchive.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <ctime>
#include <unistd.h>

#include <zlib.h>

#include "content/CRC32.h"
#include "platform/fs/FileBytes.h"

namespace tarnivo {

namespace {

// Little-endian: the bytes 50 4B 01 02 give 0x02014B50. Nothing is checked here, so the caller has
// to make sure that four bytes lie at `at`.
std::uint32_t readU32(std::span<const std::uint8_t> d, std::size_t at)
{
    return std::uint32_t(d[at]) | std::uint32_t(d[at + 1]) << 8 | std::uint32_t(d[at + 2]) << 16 |
           std::uint32_t(d[at + 3]) << 24;
}

std::uint16_t readU16(std::span<const std::uint8_t> d, std::size_t at)
{
    return static_cast<std::uint16_t>(d[at] | d[at + 1] << 8);
}

// ZIP records open with "PK" and two bytes that tell their kind. Four bytes have to be there.
bool hasSignature(std::span<const std::uint8_t> d, std::size_t at, std::uint8_t third, std::uint8_t fourth)
{
    return d[at] == 0x50 && d[at + 1] == 0x4B && d[at + 2] == third && d[at + 3] == fourth;
}

// The date holds 7 bits of years since 1980, 4 of month and 5 of day: 0x5A21 is 45, 1, 1, or 1
// January 2025. Seconds are stored halved. The fields are read as local time, and 0 stands for no
// usable date.
std::int64_t dosDateToUnix(std::uint16_t date, std::uint16_t time)
{
    if (date == 0)
        return 0;
    std::tm tm{};
    tm.tm_year = ((date >> 9) & 127) + 1980 - 1900;
    tm.tm_mon = ((date >> 5) & 15) - 1;
    tm.tm_mday = date & 31;
    tm.tm_hour = (time >> 11) & 31;
    tm.tm_min = (time >> 5) & 63;
    tm.tm_sec = (time & 31) * 2;
    // Lets mktime work out whether daylight saving applied on that date.
    tm.tm_isdst = -1;
    // mktime would carry a month of 13 or an hour of 25 over into another date instead of failing,
    // so such fields are refused first.
    if (tm.tm_mon < 0 || tm.tm_mon > 11 || tm.tm_mday < 1 || tm.tm_hour > 23 || tm.tm_min > 59)
        return 0;
    std::time_t t = std::mktime(&tm);
    return t == -1 ? 0 : static_cast<std::int64_t>(t);
}

// UTF-8 with every bad sequence as U+FFFD.
std::string utf8Name(std::span<const std::uint8_t> bytes)
{
    std::string out;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::uint8_t b = bytes[i];
        // The lead byte tells the length; 0 marks a byte that can't start a character, such as a
        // lone continuation byte.
        int length = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
        bool ok = length > 0 && i + length <= bytes.size();
        for (int k = 1; ok && k < length; ++k)
            ok = (bytes[i + k] & 0xC0) == 0x80;
        if (ok && length > 1) {
            // The shift leaves the lead byte's payload bits: 0x1F for two bytes, 0x0F for three,
            // 0x07 for four.
            std::uint32_t c = b & (0x7F >> length);
            for (int k = 1; k < length; ++k)
                c = c << 6 | (bytes[i + k] & 0x3F);
            // The smallest code point each length may carry. C0 AF decodes to 0x2F, below 0x80, so
            // this longer spelling of "/" is refused, as are surrogates and values above 0x10FFFF.
            static constexpr std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
            ok = c >= least[length] && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
        }
        if (ok) {
            out.append(reinterpret_cast<const char*>(bytes.data() + i), length);
            i += length;
        } else {
            out += "\xEF\xBF\xBD";
            // Only one byte is skipped, so a good character right after a broken one survives: C3
            // 41 gives U+FFFD and "A".
            ++i;
        }
    }
    return out;
}

} // namespace

// The archive's bytes, in memory or in a file: `length` bytes, read by ranges.
class ZipArchive::Source {
  public:
    explicit Source(std::uint64_t length) : length(length) {}
    virtual ~Source() = default;
    // False when the range can't be read whole.
    virtual bool read(std::uint64_t offset, std::span<std::uint8_t> into) const = 0;
    // Taken once at construction; parsing and extraction measure their offsets against it.
    const std::uint64_t length;
};

namespace {

// Borrows the bytes, which have to outlive it.
class SpanSource final : public ZipArchive::Source {
  public:
    explicit SpanSource(std::span<const std::uint8_t> data) : Source(data.size()), data(data) {}
    bool read(std::uint64_t offset, std::span<std::uint8_t> into) const override
    {
        // Subtracting after the first test avoids offset + size, which could wrap around for a
        // huge offset.
        if (offset > data.size() || into.size() > data.size() - offset)
            return false;
        std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(offset), into.size(), into.begin());
        return true;
    }

  private:
    std::span<const std::uint8_t> data;
};

class BytesSource final : public ZipArchive::Source {
  public:
    // The base class reads the size before the vector is moved. `span` has to look at the member,
    // not at the emptied parameter, so `bytes` must stay declared before it.
    explicit BytesSource(ZipArchive::Bytes bytes) : Source(bytes.size()), bytes(std::move(bytes)), span(this->bytes) {}
    bool read(std::uint64_t offset, std::span<std::uint8_t> into) const override { return span.read(offset, into); }

  private:
    ZipArchive::Bytes bytes;
    SpanSource span;
};

class FileSource final : public ZipArchive::Source {
  public:
    // The base class is initialised first, so the size is read before `file` is moved into the
    // member.
    explicit FileSource(RegularFile file)
        : Source(static_cast<std::uint64_t>(std::max<off_t>(file.status().st_size, 0))), file(std::move(file))
    {
    }
    bool read(std::uint64_t offset, std::span<std::uint8_t> into) const override
    {
        if (offset > length || into.size() > length - offset)
            return false;
        // pread may deliver less than asked, so it is repeated until the range is full. It leaves
        // the descriptor's own position alone, which lets ranges be read in any order.
        for (std::size_t done = 0; done < into.size();) {
            const ssize_t n = ::pread(file.descriptor(), into.data() + done, into.size() - done,
                                      static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false; // truncated meanwhile, or unreadable
            done += std::size_t(n);
        }
        return true;
    }

  private:
    RegularFile file;
};

// One MiB, the step for both the directory window and the compressed input.
constexpr std::size_t readStep = 1 << 20;

// The central directory, read a step at a time: neither a large directory nor the rest of the
// archive is held at once.
class Window {
  public:
    Window(const ZipArchive::Source& source, std::uint64_t end) : source(source), end(end) {}
    // The `length` bytes at `offset`, which lie before the end; empty when they can't be read.
    std::span<const std::uint8_t> at(std::uint64_t offset, std::size_t length)
    {
        // Reloads only when the range is not wholly held. With a distant end, a request at 5,000
        // loads up to 1,053,576; 46 bytes at 1,053,550 would pass that, so the window moves there.
        // A reload replaces the buffer, so a span returned earlier must not be used after the next
        // call.
        if (offset < start || offset + length > start + bytes.size()) {
            bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(end - offset, std::max(length, readStep))));
            start = offset;
            if (!source.read(offset, bytes)) {
                // The buffer may be partly filled after a failed read; emptying it makes the next
                // call read again.
                bytes.clear();
                return {};
            }
        }
        return std::span<const std::uint8_t>(bytes).subspan(static_cast<std::size_t>(offset - start), length);
    }

  private:
    const ZipArchive::Source& source;
    const std::uint64_t end;
    std::uint64_t start = 0;
    ZipArchive::Bytes bytes;
};

// Finds the end record, then walks the directory it points to. An archive without a usable record
// gives an empty list, and a damaged header ends the walk with the entries before it kept.
std::vector<ZipArchive::Entry> parse(const ZipArchive::Source& source)
{
    std::vector<ZipArchive::Entry> entries;
    const std::uint64_t n = source.length;
    if (n < 22)
        return entries;
    // The end record lies in the last 65,557 bytes (22 and the longest comment); the nearest to the end wins.
    ZipArchive::Bytes tail(static_cast<std::size_t>(std::min<std::uint64_t>(n, 65557)));
    const std::uint64_t tailStart = n - tail.size();
    if (!source.read(tailStart, tail))
        return entries;
    std::optional<std::size_t> record;
    for (std::size_t p = tail.size() - 22;; --p) {
        if (hasSignature(tail, p, 0x05, 0x06)) {
            record = p;
            break;
        }
        // `p` is unsigned, so the loop has to leave at 0 before the decrement would wrap.
        if (p == 0)
            break;
    }
    if (!record)
        return entries;
    const std::uint32_t size = readU32(tail, *record + 12);
    const std::uint32_t offset = readU32(tail, *record + 16);
    // These values say that the real ones stand in ZIP64 records, which are not read here.
    if (size == 0xFFFFFFFF || offset == 0xFFFFFFFF)
        return entries;
    // Added in 64 bits, since the sum of two 32-bit values could wrap and slip under the length
    // test.
    const std::uint64_t end = std::uint64_t(offset) + size;
    if (end > n)
        return entries;
    Window directory(source, end);
    std::uint64_t q = offset;
    while (q + 46 <= end && entries.size() < ZipArchive::maxEntries) {
        const auto header = directory.at(q, 46);
        if (header.empty() || !hasSignature(header, 0, 0x01, 0x02))
            break;
        const std::uint16_t nameLength = readU16(header, 28);
        // Name, extra field and comment follow the fixed 46 bytes: with lengths 10, 4 and 0 the
        // next header starts 60 bytes on.
        const std::uint64_t next = q + 46 + nameLength + readU16(header, 30) + readU16(header, 32);
        ZipArchive::Entry e;
        e.method = readU16(header, 10);
        e.modified = dosDateToUnix(readU16(header, 14), readU16(header, 12));
        e.crc32 = readU32(header, 16);
        e.compressedSize = readU32(header, 20);
        e.uncompressedSize = readU32(header, 24);
        e.localHeaderOffset = readU32(header, 42);
        // The upper half of the external attributes holds the Unix mode, and 0xF000 selects its
        // file type: 0xA000 a symbolic link, 0x4000 a directory.
        const std::uint32_t mode = (readU32(header, 38) >> 16) & 0xF000;
        if (q + 46 + nameLength > end)
            break;
        // May reload the window and so invalidate `header`; every header field has to be read
        // before this call.
        const auto name = directory.at(q + 46, nameLength);
        // Compares sizes instead of testing for empty, because a name of length 0 is no read
        // error.
        if (name.size() != nameLength)
            break;
        e.path = utf8Name(name);
        // Links are tested first, so a link whose name ends in "/" is still listed as a link.
        if (mode == 0xA000)
            e.category = ZipArchive::Category::link;
        else if ((!e.path.empty() && e.path.back() == '/') || mode == 0x4000)
            e.category = ZipArchive::Category::directory;
        entries.push_back(std::move(e));
        q = next;
    }
    return entries;
}

constexpr std::size_t pieceSize = ZipArchive::pieceSize;

// Raw deflate data of `length` bytes at `offset`, handed to `sink` in pieces as it inflates, read a
// step at a time: only a step of input and a piece of output are held, whatever the member claims,
// and a byte beyond `expectedSize` is refused. The pieces' total is left in `total`.
std::optional<ZipArchive::ExtractError> inflate(const ZipArchive::Source& source, std::uint64_t offset,
                                                std::uint64_t length, std::int64_t expectedSize,
                                                const ContentProgress& progress, const ZipArchive::Sink& sink,
                                                std::int64_t& total)
{
    using ExtractError = ZipArchive::ExtractError;
    total = 0;
    // An empty member needs no input, so its compressed bytes are not looked at.
    if (expectedSize == 0)
        return std::nullopt;
    if (length == 0 || expectedSize < 0)
        return ExtractError::corrupt;
    z_stream stream{};
    // Negative window bits tell zlib to expect raw deflate data, without the zlib header and
    // trailer.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return ExtractError::corrupt;
    // Releases zlib's state on every return below, and is set up only after the initialisation
    // succeeded.
    struct End {
        z_stream* s;
        ~End() { inflateEnd(s); }
    } end{&stream};
    std::vector<std::uint8_t> buffer(pieceSize);
    std::vector<std::uint8_t> input;
    std::uint64_t consumed = 0;
    for (;;) {
        // next_in points into `input`, so the buffer may be refilled only when zlib has used it
        // up.
        if (stream.avail_in == 0 && consumed < length) {
            input.resize(static_cast<std::size_t>(std::min<std::uint64_t>(length - consumed, readStep)));
            if (!source.read(offset + consumed, input))
                return ExtractError::corrupt;
            consumed += input.size();
            stream.next_in = input.data();
            stream.avail_in = static_cast<uInt>(input.size());
        }
        stream.next_out = buffer.data();
        stream.avail_out = pieceSize;
        const int status = ::inflate(&stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
            return ExtractError::corrupt;
        const std::size_t produced = pieceSize - stream.avail_out;
        // Tested before the sink is called: with 10 bytes claimed and 12 produced at once, the
        // sink sees none of them.
        if (std::int64_t(produced) > expectedSize - total)
            return ExtractError::corrupt;
        if (produced > 0 && !sink(std::span<const std::uint8_t>(buffer.data(), produced)))
            return ExtractError::writeFailed;
        total += std::int64_t(produced);
        progress.report(static_cast<float>(double(total) / double(expectedSize) * 100.0));
        if (progress.isCancelled())
            return ExtractError::cancelled;
        // A stream that ends short of expectedSize is no error here; decompress compares `total`
        // with the claim.
        if (status == Z_STREAM_END)
            return std::nullopt;
        // No progress possible: the input ended before the stream did.
        if (status == Z_BUF_ERROR || (produced == 0 && stream.avail_in == 0 && consumed == length))
            return ExtractError::corrupt;
    }
}

// The pieces as one block, for callers that keep the whole member.
ZipArchive::Sink collectInto(ZipArchive::Bytes& bytes)
{
    // The sink holds a reference, so `bytes` has to outlive it.
    return [&bytes](std::span<const std::uint8_t> piece) {
        bytes.insert(bytes.end(), piece.begin(), piece.end());
        return true;
    };
}

} // namespace

// Absent only when the file can't be opened. A file that is no archive opens with an empty list of
// entries.
std::optional<ZipArchive> ZipArchive::open(const std::filesystem::path& file)
{
    auto opened = RegularFile::open(file);
    if (!opened)
        return std::nullopt;
    return ZipArchive(std::move(opened).value());
}

ZipArchive::ZipArchive(Bytes bytes) : ZipArchive(std::make_shared<BytesSource>(std::move(bytes))) {}

ZipArchive::ZipArchive(RegularFile file) : ZipArchive(std::make_shared<FileSource>(std::move(file))) {}

// The parameter has been moved from, so parsing goes through this->source; that member has to be
// declared, and so initialised, before entries_.
ZipArchive::ZipArchive(std::shared_ptr<const Source> source) : source(std::move(source)), entries_(parse(*this->source))
{
}

// With duplicate paths the first in directory order wins. The pointer leads into this archive's
// own list and must not outlive it.
const ZipArchive::Entry* ZipArchive::entry(const std::string& forPath) const
{
    for (const auto& e : entries_)
        if (e.path == forPath)
            return &e;
    return nullptr;
}

std::vector<ZipArchive::Entry> ZipArchive::parseCentralDirectory(std::span<const std::uint8_t> data)
{
    return parse(SpanSource(data));
}

std::optional<ZipArchive::ExtractError> ZipArchive::decompress(const Entry& entry, const ContentProgress& progress,
                                                              const Sink& sink, std::int64_t limit) const
{
    // A caller's limit can lower the general maximum but not raise it. The claimed size is refused
    // before any byte is read.
    if (entry.uncompressedSize > std::min(limit, maxUncompressedSize))
        return ExtractError::tooLarge;
    if (progress.isCancelled())
        return ExtractError::cancelled;
    const std::uint64_t n = source->length;
    if (entry.localHeaderOffset < 0 || n < std::uint64_t(entry.localHeaderOffset) + 30)
        return ExtractError::corrupt;
    const auto header = static_cast<std::uint64_t>(entry.localHeaderOffset);
    std::array<std::uint8_t, 30> local{};
    if (!source->read(header, local) || !hasSignature(local, 0, 0x03, 0x04))
        return ExtractError::corrupt;
    // The local header has its own name and extra lengths, which may differ from the directory's.
    // A header at 1,000 with lengths 8 and 28 puts the data at 1,000 + 30 + 8 + 28 = 1,066.
    const std::uint64_t start = header + 30 + readU16(local, 26) + readU16(local, 28);
    if (entry.compressedSize < 0 || start + std::uint64_t(entry.compressedSize) > n)
        return ExtractError::corrupt;
    const auto stored = static_cast<std::uint64_t>(entry.compressedSize);
    // The checksum is taken piece by piece on the way to the sink.
    std::uint32_t crc = 0;
    const Sink checked = [&](std::span<const std::uint8_t> piece) {
        // The previous result is passed back in, so the pieces give the checksum of the whole
        // member.
        crc = CRC32::checksum(piece, crc);
        return sink(piece);
    };
    std::int64_t total = 0;
    if (entry.method == 8) {
        if (const auto error = inflate(*source, start, stored, entry.uncompressedSize, progress, checked, total))
            return error;
    } else if (entry.method == 0) {
        // Stored bytes are the member's bytes: a length other than the claim is damage, found before any read.
        if (entry.compressedSize != entry.uncompressedSize)
            return ExtractError::corrupt;
        progress.report(0);
        Bytes piece;
        // A stored member of 0 bytes skips the loop, and with it the division by `stored`.
        while (std::uint64_t(total) < stored) {
            piece.resize(static_cast<std::size_t>(std::min<std::uint64_t>(stored - std::uint64_t(total), pieceSize)));
            if (!source->read(start + std::uint64_t(total), piece))
                return ExtractError::corrupt;
            if (!checked(piece))
                return ExtractError::writeFailed;
            total += std::int64_t(piece.size());
            progress.report(static_cast<float>(double(total) / double(stored) * 100.0));
            if (progress.isCancelled())
                return ExtractError::cancelled;
        }
        progress.report(100);
    } else {
        return ExtractError::unsupportedMethod;
    }
    // By now the sink has received every piece, so a caller that wrote them out has to discard its
    // output on this error.
    if (total != entry.uncompressedSize || crc != entry.crc32)
        return ExtractError::corrupt;
    return std::nullopt;
}

Result<ZipArchive::Bytes, ZipArchive::ExtractError>
ZipArchive::decompress(const Entry& entry, const ContentProgress& progress, std::int64_t limit) const
{
    // Pieces gathered before an error go away with this local; the caller gets either the whole
    // member or the error.
    Bytes bytes;
    if (const auto error = decompress(entry, progress, collectInto(bytes), limit))
        return *error;
    return bytes;
}

// Inflates bare deflate data that has no ZIP headers around it. No checksum is involved, and
// expectedSize is the upper bound on the output.
Result<ZipArchive::Bytes, ZipArchive::ExtractError>
ZipArchive::rawInflate(std::span<const std::uint8_t> input, std::int64_t expectedSize, const ContentProgress& progress)
{
    Bytes bytes;
    std::int64_t total = 0;
    if (const auto error = inflate(SpanSource(input), 0, input.size(), expectedSize, progress, collectInto(bytes), total))
        return *error;
    return bytes;
}

} // namespace tarnivo
