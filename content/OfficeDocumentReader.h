#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "content/ZipArchive.h"

namespace tarnivo {

// The plain text of a word-processing document in a zip package: DOCX ("word/document.xml") or
// ODT ("content.xml"). Paragraphs end with a line feed, tabs and breaks become "\t" and "\n".
// The XML is read as a stream, without network access, DTDs or entity substitution; entity
// references are left out. Absent when the archive holds neither part or the part does not decode
// or parse.
struct OfficeDocumentReader {
    // What the part may inflate to, and the text kept of it: both far beyond the longest real
    // documents (a part is mostly markup), so that a bomb costs no more than this.
    static constexpr std::int64_t maxPartSize = 64 << 20;
    static constexpr std::size_t maxTextSize = 64 << 20;

    static std::optional<std::string> plainText(const ZipArchive& archive);
};

} // namespace tarnivo
