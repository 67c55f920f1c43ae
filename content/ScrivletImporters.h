#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/Scrivlet.h"

namespace tarnivo {

// The engine's importers, each with the engine's importer arguments, and the text helpers they share.
struct ScrivletImporters {
    static void importUsingAttributedString(const std::filesystem::path& fileURL, std::int64_t maxLength,
                                            bool useOCR, const Scrivlet::ProgressHandler& progressHandler,
                                            const Scrivlet::ShouldCancel& shouldCancel,
                                            const Scrivlet::ResultHandler& resultHandler);
    static void importImage(const std::filesystem::path& fileURL, std::int64_t maxLength, bool useOCR,
                            const Scrivlet::ProgressHandler& progressHandler, const Scrivlet::ShouldCancel& shouldCancel,
                            const Scrivlet::ResultHandler& resultHandler);
    static void importPDF(const std::filesystem::path& fileURL, std::int64_t maxLength, bool useOCR,
                          const Scrivlet::ProgressHandler& progressHandler, const Scrivlet::ShouldCancel& shouldCancel,
                          const Scrivlet::ResultHandler& resultHandler);
    static void importHTML(const std::filesystem::path& fileURL, std::int64_t maxLength, bool useOCR,
                           const Scrivlet::ProgressHandler& progressHandler, const Scrivlet::ShouldCancel& shouldCancel,
                           const Scrivlet::ResultHandler& resultHandler);
    static void importRawText(const std::filesystem::path& fileURL, std::int64_t maxLength, bool useOCR,
                              const Scrivlet::ProgressHandler& progressHandler,
                              const Scrivlet::ShouldCancel& shouldCancel, const Scrivlet::ResultHandler& resultHandler);

    static constexpr std::size_t rawChunkSize = 64u << 20;
    static constexpr std::size_t htmlSourceCharacters = 50'000'000;
    // importRawText with another chunk size.
    static void readRawText(const std::filesystem::path& fileURL, std::size_t chunkSize,
                            const Scrivlet::ProgressHandler& progressHandler, const Scrivlet::ShouldCancel& shouldCancel,
                            const Scrivlet::ResultHandler& resultHandler);

    // Cuts an unfinished UTF-8 sequence off the end of `data` and returns it.
    static std::string trimIncompleteUTF8Suffix(std::string& data);
    // Bytes as text: UTF-8, else (for the raw importer) Mac OS Roman, which takes any bytes. ASCII, a
    // subset of UTF-8, needs no attempt of its own. Small files read in process take UTF-8 only.
    enum class Decoding { utf8Only, withFallbacks };
    static std::optional<std::string> decodeText(std::string_view bytes, Decoding decoding);
    // Cuts the text after its first `count` characters.
    static void keepCharacters(std::string& text, std::int64_t count);
    // The shortest form that reads back as the same float, with a digit after the point: 50.0, 33.333332.
    static std::string shortestFloat(float value);
};

} // namespace tarnivo
