#include "content/ZipArchive.h"

#include <algorithm>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

#include <zlib.h>

#include "content/CRC32.h"
#include "content/FileBytes.h"

namespace tarnivo {

namespace {

std::uint32_t readU32(std::span<const std::uint8_t> d, std::size_t at)
{
    return std::uint32_t(d[at]) | std::uint32_t(d[at + 1]) << 8 | std::uint32_t(d[at + 2]) << 16 |
           std::uint32_t(d[at + 3]) << 24;
}

std::uint16_t readU16(std::span<const std::uint8_t> d, std::size_t at)
{
    return static_cast<std::uint16_t>(d[at] | d[at + 1] << 8);
}

bool hasSignature(std::span<const std::uint8_t> d, std::size_t at, std::uint8_t third, std::uint8_t fourth)
{
    return d[at] == 0x50 && d[at + 1] == 0x4B && d[at + 2] == third && d[at + 3] == fourth;
}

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
    tm.tm_isdst = -1;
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
        int length = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
        bool ok = length > 0 && i + length <= bytes.size();
        for (int k = 1; ok && k < length; ++k)
            ok = (bytes[i + k] & 0xC0) == 0x80;
        if (ok && length > 1) {
            std::uint32_t c = b & (0x7F >> length);
            for (int k = 1; k < length; ++k)
                c = c << 6 | (bytes[i + k] & 0x3F);
            static constexpr std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
            ok = c >= least[length] && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
        }
        if (ok) {
            out.append(reinterpret_cast<const char*>(bytes.data() + i), length);
            i += length;
        } else {
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}

} // namespace

std::optional<ZipArchive> ZipArchive::open(const std::filesystem::path& file)
{
    auto bytes = readFileBytes(file);
    if (!bytes)
        return std::nullopt;
    return ZipArchive(std::move(bytes).value());
}

ZipArchive::ZipArchive(Bytes bytes) : data(std::move(bytes)), entries_(parseCentralDirectory(data)) {}

const ZipArchive::Entry* ZipArchive::entry(const std::string& forPath) const
{
    for (const auto& e : entries_)
        if (e.path == forPath)
            return &e;
    return nullptr;
}

std::vector<ZipArchive::Entry> ZipArchive::parseCentralDirectory(std::span<const std::uint8_t> d)
{
    std::vector<Entry> entries;
    const std::size_t n = d.size();
    if (n < 22)
        return entries;
    std::optional<std::size_t> record;
    const std::size_t lowest = n > 65557 ? n - 65557 : 0;
    for (std::size_t p = n - 22;; --p) {
        if (hasSignature(d, p, 0x05, 0x06)) {
            record = p;
            break;
        }
        if (p == lowest)
            break;
    }
    if (!record)
        return entries;
    const std::uint32_t size = readU32(d, *record + 12);
    const std::uint32_t offset = readU32(d, *record + 16);
    if (size == 0xFFFFFFFF || offset == 0xFFFFFFFF)
        return entries;
    const std::uint64_t end = std::uint64_t(offset) + size;
    if (end > n)
        return entries;
    std::uint64_t q = offset;
    while (q + 46 <= end && entries.size() < maxEntries && hasSignature(d, q, 0x01, 0x02)) {
        const std::uint16_t nameLength = readU16(d, q + 28);
        if (q + 46 + nameLength > end)
            break;
        Entry e;
        e.method = readU16(d, q + 10);
        e.modified = dosDateToUnix(readU16(d, q + 14), readU16(d, q + 12));
        e.crc32 = readU32(d, q + 16);
        e.compressedSize = readU32(d, q + 20);
        e.uncompressedSize = readU32(d, q + 24);
        e.localHeaderOffset = readU32(d, q + 42);
        e.path = utf8Name(d.subspan(q + 46, nameLength));
        const std::uint32_t mode = (readU32(d, q + 38) >> 16) & 0xF000;
        if (mode == 0xA000)
            e.category = Category::link;
        else if ((!e.path.empty() && e.path.back() == '/') || mode == 0x4000)
            e.category = Category::directory;
        entries.push_back(std::move(e));
        q += 46 + nameLength + readU16(d, q + 30) + readU16(d, q + 32);
    }
    return entries;
}

Result<ZipArchive::Bytes, ZipArchive::ExtractError>
ZipArchive::decompress(const Entry& entry, const ContentProgress& progress, std::int64_t limit) const
{
    if (entry.uncompressedSize > std::min(limit, maxUncompressedSize))
        return ExtractError::tooLarge;
    if (progress.isCancelled())
        return ExtractError::cancelled;
    const std::uint64_t n = data.size();
    if (entry.localHeaderOffset < 0 || n < std::uint64_t(entry.localHeaderOffset) + 30)
        return ExtractError::corrupt;
    const std::size_t header = static_cast<std::size_t>(entry.localHeaderOffset);
    if (!hasSignature(data, header, 0x03, 0x04))
        return ExtractError::corrupt;
    const std::uint64_t start = std::uint64_t(header) + 30 + readU16(data, header + 26) + readU16(data, header + 28);
    if (entry.compressedSize < 0 || start + std::uint64_t(entry.compressedSize) > n)
        return ExtractError::corrupt;
    std::span<const std::uint8_t> stored(data.data() + start, static_cast<std::size_t>(entry.compressedSize));
    Bytes result;
    if (entry.method == 8) {
        auto inflated = rawInflate(stored, entry.uncompressedSize, progress);
        if (!inflated)
            return inflated;
        result = std::move(inflated).value();
    } else if (entry.method == 0) {
        progress.report(0);
        result.assign(stored.begin(), stored.end());
        progress.report(100);
    } else {
        return ExtractError::unsupportedMethod;
    }
    if (std::int64_t(result.size()) != entry.uncompressedSize || CRC32::checksum(result) != entry.crc32)
        return ExtractError::corrupt;
    return result;
}

Result<ZipArchive::Bytes, ZipArchive::ExtractError>
ZipArchive::rawInflate(std::span<const std::uint8_t> input, std::int64_t expectedSize, const ContentProgress& progress)
{
    if (expectedSize == 0)
        return Bytes{};
    if (input.empty() || expectedSize < 0)
        return ExtractError::corrupt;
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return ExtractError::corrupt;
    struct End {
        z_stream* s;
        ~End() { inflateEnd(s); }
    } end{&stream};
    constexpr std::size_t bufferSize = 0x40000;
    std::vector<std::uint8_t> buffer(bufferSize);
    Bytes result;
    std::span<const std::uint8_t> rest = input;
    for (;;) {
        const auto take = static_cast<uInt>(std::min<std::size_t>(rest.size(), 1u << 30));
        if (stream.avail_in == 0 && take) {
            stream.next_in = const_cast<Bytef*>(rest.data());
            stream.avail_in = take;
            rest = rest.subspan(take);
        }
        stream.next_out = buffer.data();
        stream.avail_out = bufferSize;
        const int status = inflate(&stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
            return ExtractError::corrupt;
        const std::size_t produced = bufferSize - stream.avail_out;
        if (std::int64_t(result.size() + produced) > expectedSize)
            return ExtractError::corrupt;
        result.insert(result.end(), buffer.begin(), buffer.begin() + produced);
        progress.report(static_cast<float>(double(result.size()) / double(expectedSize) * 100.0));
        if (progress.isCancelled())
            return ExtractError::cancelled;
        if (status == Z_STREAM_END)
            return result;
        // No progress possible: the input ended before the stream did.
        if (status == Z_BUF_ERROR || (produced == 0 && stream.avail_in == 0 && rest.empty()))
            return ExtractError::corrupt;
    }
}

} // namespace tarnivo
