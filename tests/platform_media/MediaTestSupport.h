#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tarnivo::test {

// A tenth of a second of silence (8 kHz, mono, 8 bits), with RIFF INFO tags when given ("INAM" title,
// "IPRD" album, "IART" artist).
inline std::string wave(const std::vector<std::pair<std::string, std::string>>& tags = {})
{
    const auto le = [](std::uint32_t value, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i)
            out += static_cast<char>((value >> (8 * i)) & 0xFF);
        return out;
    };
    std::string info;
    for (const auto& [id, text] : tags) {
        std::string value = text + '\0';
        if (value.size() % 2)
            value += '\0';
        info += id + le(std::uint32_t(value.size()), 4) + value;
    }
    const std::string list = tags.empty() ? "" : "LIST" + le(std::uint32_t(4 + info.size()), 4) + "INFO" + info;
    const std::uint32_t samples = 800;
    const std::string body = "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(8000, 4) + le(8000, 4) + le(1, 2) +
                             le(8, 2) + list + "data" + le(samples, 4) + std::string(samples, '\x80');
    return "RIFF" + le(std::uint32_t(body.size()), 4) + body;
}

// The start of an MP4 that Qt's player falls over.
inline std::string damagedMp4()
{
    return std::string("\0\0\0\x18" "ftypmp42", 12) + std::string(64, '\x7f');
}

} // namespace tarnivo::test
