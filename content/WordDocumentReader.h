#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarnivo {

// The plain text of a Word 97–2003 document (a compound file), read by the system's catdoc in a child
// process started with an argument list, under limits of time, memory and output, so that a damaged or
// hostile document costs no more than that. Absent when the program is missing, fails or is stopped.
struct WordDocumentReader {
    static constexpr std::string_view program = "/usr/bin/catdoc";
    static constexpr std::string_view limiter = "/usr/bin/prlimit";
    static constexpr std::chrono::seconds timeLimit{30};
    static constexpr std::uint64_t memoryLimit = 512u << 20;
    static constexpr std::uint64_t maxTextSize = 64u << 20;

    // Whether the bytes open a compound file, the container of Word 97–2003 documents.
    static bool isCompoundFile(std::string_view opening);
    static constexpr std::size_t openingSize = 8;

    // `document`: a descriptor of the regular file, open for reading; the child reads that same file.
    static std::optional<std::string> plainText(int document);
};

} // namespace tarnivo
