/*
 * Picks the importer for a file by its type identifier and runs it. The constructor builds two
 * lookup tables, with and without OCR. The streaming importFileText() looks the type up in one of
 * them, falls back to raw text where that is allowed, and passes the caller's handler on to the
 * importer. The collecting overload runs the streaming one and joins its pieces into one result.
 */
#include "content/Scrivlet.h"

#include "content/ScrivletImporters.h"

namespace tarnivo {

Scrivlet::Scrivlet()
    : builtinFileImportFunctionsWithOCR_Cache(makeTable(true)), builtinFileImportFunctions_Cache(makeTable(false))
{
}

// Runs while the members are still being constructed, so it must not read them; it uses only
// static data.
Scrivlet::ImporterTable Scrivlet::makeTable(bool useOCR) const
{
    // In the order of `Reader`.
    static constexpr Importer importers[] = {&ScrivletImporters::importUsingAttributedString,
                                             &ScrivletImporters::importImage, &ScrivletImporters::importPDF,
                                             &ScrivletImporters::importHTML, &ScrivletImporters::importRawText};
    ImporterTable table;
    // The enum value is the array index: Reader::pdf is 2 and picks importPDF, so a new Reader
    // needs its importer at the same place.
    for (const auto& [type, reader] : readers(useOCR))
        table[type] = importers[static_cast<std::size_t>(reader)];
    return table;
}

void Scrivlet::importFileText(const std::filesystem::path& fileURL, bool importRawTextAllowed, std::int64_t maxLength,
                              bool useOCR, const ProgressHandler& progressHandler, const ShouldCancel& shouldCancel,
                              const ResultHandler& resultHandler) const
{
    auto type = typeIdentifier(fileURL);
    // An unreadable type ends the import without a call to the handler, which the collecting
    // overload turns into an absent result.
    if (!type)
        return;
    const auto& table = builtinFileImportFunctions(useOCR);
    if (auto it = table.find(*type); it != table.end())
        return it->second(fileURL, maxLength, useOCR, progressHandler, shouldCancel, resultHandler);
    // Reached only by types missing from the table; any one of the three conditions is enough.
    if (isImportableAsPlainText(*type) || importRawTextAllowed || isAlwaysRawExtension(fileURL))
        ScrivletImporters::importRawText(fileURL, maxLength, useOCR, progressHandler, shouldCancel, resultHandler);
}

std::optional<ScrivletResult> Scrivlet::importFileText(const std::filesystem::path& fileURL,
                                                       bool importRawTextAllowed, std::int64_t maxLength, bool useOCR,
                                                       const ProgressHandler& progressHandler,
                                                       const ShouldCancel& shouldCancel) const
{
    std::vector<ScrivletResult::Page> textPages;
    std::vector<ScrivletResult::Page> recognisedPages;
    importFileText(fileURL, importRawTextAllowed, maxLength, useOCR, progressHandler, shouldCancel,
                   [&](const ScrivletResult& piece) {
                       if (piece.text)
                           textPages.insert(textPages.end(), piece.text->begin(), piece.text->end());
                       if (piece.ocrText)
                           recognisedPages.insert(recognisedPages.end(), piece.ocrText->begin(), piece.ocrText->end());
                       // True asks for more, so the gathering itself does not stop the importer
                       // early.
                       return true;
                   });
    if (textPages.empty() && recognisedPages.empty())
        return std::nullopt;
    ScrivletResult result;
    // Each list is set only when it has pages: a file with text but no recognised pages leaves
    // ocrText absent, not empty.
    if (!textPages.empty())
        result.text = std::move(textPages);
    if (!recognisedPages.empty())
        result.ocrText = std::move(recognisedPages);
    return result;
}

} // namespace tarnivo
