#pragma once

#include <optional>
#include <string>

#include "content/ZipArchive.h"

namespace tarnivo {

// The plain text of a word-processing document in a zip package: DOCX ("word/document.xml") or
// ODT ("content.xml"). Paragraphs end with a line feed, tabs and breaks become "\t" and "\n".
// The XML is parsed without network access, DTDs or entity substitution. Absent when the archive
// holds neither part or the part does not decode or parse.
struct OfficeDocumentReader {
    static std::optional<std::string> plainText(const ZipArchive& archive);
};

} // namespace tarnivo
