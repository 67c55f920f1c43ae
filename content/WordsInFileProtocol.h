#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "content/Scrivlet.h"

namespace tarnivo {

// The calls between the extraction client and the service, one frame each way per call (quit has
// no reply). Requests are JSON objects; file paths and bookmarks travel as base64 of their bytes,
// since a path need not be UTF-8.
struct WordsInFileProtocol {
    enum class Method : std::uint32_t {
        start = 1,
        scrivlet = 2,
        wordsInFile = 3,
        copyContentsToClipboardImporter = 4,
        currentMemoryFootprint = 5,
        quit = 6,
    };

    struct Request {
        std::filesystem::path url;
        std::optional<std::vector<std::uint8_t>> bookmark;
        bool importRawTextAllowed = false;
        std::int64_t maxLength = Scrivlet::noLimit;
        bool useOCR = false;
        bool operator==(const Request&) const = default;
    };

    static std::string encode(const Request& request);
    // Absent unless every field is there with its type: a string of base64 for the url (and the
    // bookmark, when given), booleans, and a maxLength that is an integer within 64 bits. The service
    // answers a request it can't decode by ending the connection.
    static std::optional<Request> decodeRequest(std::string_view payload);

    // Reply of wordsInFile: {"word": count, ...}.
    static std::string encode(const Scrivlet::WordCounts& counts);
    static std::optional<Scrivlet::WordCounts> decodeWordCounts(std::string_view payload);
    // Reply of currentMemoryFootprint: the byte count in decimal.
    static std::string encodeFootprint(std::uint64_t bytes);
    static std::optional<std::uint64_t> decodeFootprint(std::string_view payload);
};

} // namespace tarnivo
