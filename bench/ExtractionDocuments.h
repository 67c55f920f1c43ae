#pragma once

// Documents of the extraction benchmarks: RTF that the service takes about a given time to read.
#include "content/client/ScrivletXPC.h"

#include <chrono>
#include <filesystem>
#include <fstream>

namespace tarnivo::bench {

inline void writeRTF(const std::filesystem::path& path, int paragraphs)
{
    std::ofstream out(path);
    out << "{\\rtf1\\ansi ";
    for (int i = 0; i < paragraphs; ++i)
        out << "paragraph " << i << " of some ordinary words to read\\par ";
    out << "}";
}

inline double secondsOfExtraction(ScrivletXPC& client, const std::filesystem::path& file)
{
    const auto start = std::chrono::steady_clock::now();
    client.scrivlet(file, false, Scrivlet::noLimit, false);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Writes at `path` an RTF document the client takes at least `seconds` to read (doubling its
// paragraphs from 16,000); answers its paragraphs.
inline int writeRTFTaking(ScrivletXPC& client, const std::filesystem::path& path, double seconds)
{
    int paragraphs = 16000;
    writeRTF(path, paragraphs);
    while (secondsOfExtraction(client, path) < seconds && paragraphs < 10'000'000)
        writeRTF(path, paragraphs *= 2);
    return paragraphs;
}

} // namespace tarnivo::bench
