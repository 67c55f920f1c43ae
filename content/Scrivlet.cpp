#include "content/Scrivlet.h"

#include <algorithm>

#include "content/ScrivletImporters.h"

namespace tarnivo {

namespace {

std::string lowerExtension(const std::filesystem::path& name)
{
    std::string extension = name.extension().string();
    if (!extension.empty())
        extension.erase(0, 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

} // namespace

const std::vector<std::string> Scrivlet::AlwaysSearchAsASCIIFileExtensions{
    "indd", "swift", "c", "cpp", "h", "json", "emlx", "tsx", "csv", "xml"};

const std::set<std::string>& Scrivlet::plainTextTypesNeverImported()
{
    static const std::set<std::string> types{"public.precompiled-c-header"};
    return types;
}

Scrivlet::Scrivlet()
    : builtinFileImportFunctionsWithOCR_Cache(makeTable(true)), builtinFileImportFunctions_Cache(makeTable(false))
{
}

Scrivlet::ImporterTable Scrivlet::makeTable(bool useOCR) const
{
    ImporterTable table;
    for (const auto& type : ScrivletImporters::attributedStringTextTypes())
        table[type] = &ScrivletImporters::importUsingAttributedString;
    if (useOCR) {
        for (const auto& type : ScrivletImporters::imageTypes())
            table[type] = &ScrivletImporters::importImage;
        table["com.adobe.illustrator.ai-image"] = &ScrivletImporters::importImage;
    }
    table["com.adobe.pdf"] = &ScrivletImporters::importPDF;
    table["public.html"] = &ScrivletImporters::importHTML;
    table["public.plain-text"] = &ScrivletImporters::importRawText;
    table["com.apple.traditional-mac-plain-text"] = &ScrivletImporters::importRawText;
    table.erase("com.apple.webarchive");
    return table;
}

bool Scrivlet::isImportableAsPlainText(const std::string& typeIdentifier)
{
    return conformsToPlainText(typeIdentifier) && !plainTextTypesNeverImported().contains(typeIdentifier);
}

bool Scrivlet::isAlwaysRawExtension(const std::filesystem::path& file)
{
    const auto extension = lowerExtension(file);
    return std::find(AlwaysSearchAsASCIIFileExtensions.begin(), AlwaysSearchAsASCIIFileExtensions.end(), extension) !=
           AlwaysSearchAsASCIIFileExtensions.end();
}

bool Scrivlet::canScrivletFrom(const std::filesystem::path& file, bool useOCR) const
{
    auto type = typeIdentifier(file);
    return type && canScrivletFrom(file, *type, useOCR);
}

bool Scrivlet::canScrivletFrom(const std::filesystem::path& file, const std::string& type, bool useOCR) const
{
    if (builtinFileImportFunctions(useOCR).contains(type) || isImportableAsPlainText(type))
        return true;
    return isAlwaysRawExtension(file);
}

bool Scrivlet::canScrivletFromName(std::string_view name, bool useOCR) const
{
    const std::filesystem::path path{std::string(name)};
    if (isAlwaysRawExtension(path))
        return true;
    auto type = typeForExtension(lowerExtension(path));
    if (!type)
        return false;
    return builtinFileImportFunctions(useOCR).contains(*type) || isImportableAsPlainText(*type);
}

void Scrivlet::importFileText(const std::filesystem::path& fileURL, bool importRawTextAllowed, std::int64_t maxLength,
                              bool useOCR, const ProgressHandler& progressHandler, const ShouldCancel& shouldCancel,
                              const ResultHandler& resultHandler) const
{
    auto type = typeIdentifier(fileURL);
    if (!type)
        return;
    const auto& table = builtinFileImportFunctions(useOCR);
    if (auto it = table.find(*type); it != table.end())
        return it->second(fileURL, maxLength, useOCR, progressHandler, shouldCancel, resultHandler);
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
                       return true;
                   });
    if (textPages.empty() && recognisedPages.empty())
        return std::nullopt;
    ScrivletResult result;
    if (!textPages.empty())
        result.text = std::move(textPages);
    if (!recognisedPages.empty())
        result.ocrText = std::move(recognisedPages);
    return result;
}

} // namespace tarnivo
