/*
 * Reads the start of a file into a fixed buffer, repeating the read only when a signal interrupts
 * it, and lays the bytes out as text rows.
 */
#include "inspector/FilePeek.h"

#include "platform/fs/FileBytes.h"

#include <cerrno>
#include <unistd.h>

namespace tarnivo::FilePeek {

Content read(const std::string& path)
{
    auto file = RegularFile::open(path);
    if (!file)
        return Unreadable{};
    std::uint8_t bytes[peekBytes];
    ssize_t n;
    do
        n = ::read(file->descriptor(), bytes, sizeof bytes);
    while (n < 0 && errno == EINTR);
    if (n <= 0)
        return Empty{};
    return Hex{hexDump({bytes, static_cast<std::size_t>(n)})};
}

std::string hexDump(std::span<const std::uint8_t> bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    // A full row has 32 digits and so 15 spaces of filling. The bytes 41 0a give "410a", 43
    // spaces, a line feed and "A .".
    static constexpr std::size_t rowBytes = 16, hexColumns = 47;
    std::string text;
    for (std::size_t start = 0; start < bytes.size(); start += rowBytes) {
        const auto row = bytes.subspan(start, std::min(rowBytes, bytes.size() - start));
        // The line feed goes before each row but the first, which leaves none at the end.
        if (start)
            text += '\n';
        std::string hex;
        for (std::uint8_t byte : row) {
            hex += digits[byte >> 4];
            hex += digits[byte & 0xf];
        }
        hex.resize(hexColumns, ' ');
        text += hex;
        text += '\n';
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (i)
                text += ' ';
            text += row[i] >= 0x20 && row[i] <= 0x7e ? static_cast<char>(row[i]) : '.';
        }
    }
    return text;
}

} // namespace tarnivo::FilePeek
