/*
 * Decides whether a file can be read for text and by which kind of reader. A file's type
 * identifier comes from the type registry, or from the extension alone when only a name is known,
 * and is looked up in one of two reader tables, chosen by useOCR. A type without a reader still
 * counts when it conforms to plain text and is not on the excluded list. Independently of the
 * type, a short list of extensions is accepted as raw text.
 */
#include "content/Scrivlet.h"

#include <algorithm>
#include <cerrno>

#include "platform/types/TypeRegistry.h"

namespace tarnivo {

namespace {

// "Report.PDF" gives "pdf", and a name without an extension gives an empty string. The lambda
// takes unsigned char because std::tolower is undefined for negative char values.
std::string lowerExtension(const std::filesystem::path& name)
{
    std::string extension = name.extension().string();
    if (!extension.empty())
        extension.erase(0, 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

// Image types enter the table only with useOCR, so without it a lookup of "public.png" finds no
// reader.
std::map<std::string, Scrivlet::Reader> makeReaders(bool useOCR)
{
    using Reader = Scrivlet::Reader;
    std::map<std::string, Reader> readers;
    for (const char* type : {"public.rtf", "com.apple.rtfd", "com.microsoft.word.doc",
                             "org.openxmlformats.wordprocessingml.document", "org.oasis-open.opendocument.text"})
        readers[type] = Reader::attributedString;
    if (useOCR)
        for (const char* type : {"public.png", "public.jpeg", "public.tiff", "com.microsoft.bmp", "com.compuserve.gif",
                                 "org.webmproject.webp", "com.adobe.illustrator.ai-image"})
            readers[type] = Reader::image;
    readers["com.adobe.pdf"] = Reader::pdf;
    readers["public.html"] = Reader::html;
    readers["public.plain-text"] = Reader::rawText;
    readers["com.apple.traditional-mac-plain-text"] = Reader::rawText;
    readers.erase("com.apple.webarchive");
    return readers;
}

} // namespace

// Entries are written in lower case and without the dot, because they are compared with the result
// of lowerExtension.
const std::vector<std::string> Scrivlet::AlwaysSearchAsASCIIFileExtensions{
    "indd", "swift", "c", "cpp", "h", "json", "emlx", "tsx", "csv", "xml"};

const std::set<std::string>& Scrivlet::plainTextTypesNeverImported()
{
    static const std::set<std::string> types{"public.precompiled-c-header"};
    return types;
}

// Both tables are built on the first call, whichever is asked for, and live until the program
// ends, so the returned reference stays valid.
const std::map<std::string, Scrivlet::Reader>& Scrivlet::readers(bool useOCR)
{
    static const std::map<std::string, Reader> withOCR = makeReaders(true);
    static const std::map<std::string, Reader> withoutOCR = makeReaders(false);
    return useOCR ? withOCR : withoutOCR;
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

// A file whose type can't be determined is refused here, before its extension is compared with the
// raw list.
bool Scrivlet::canScrivletFrom(const std::filesystem::path& file, bool useOCR)
{
    auto type = typeIdentifier(file);
    return type && canScrivletFrom(file, *type, useOCR);
}

bool Scrivlet::canScrivletFrom(const std::filesystem::path& file, const std::string& type, bool useOCR)
{
    if (readers(useOCR).contains(type) || isImportableAsPlainText(type))
        return true;
    return isAlwaysRawExtension(file);
}

// Answers from the name alone, without opening a file. The raw extensions come first because they
// count even when the registry has no type for them.
bool Scrivlet::canScrivletFromName(std::string_view name, bool useOCR)
{
    const std::filesystem::path path{std::string(name)};
    if (isAlwaysRawExtension(path))
        return true;
    auto type = typeForExtension(lowerExtension(path));
    if (!type)
        return false;
    return readers(useOCR).contains(*type) || isImportableAsPlainText(*type);
}

std::optional<std::string> Scrivlet::typeForExtension(const std::string& extension)
{
    return TypeRegistry::shared().preferredIdentifierForExtension(extension, TypeIdentifier::data);
}

Result<std::string> Scrivlet::typeIdentifier(const std::filesystem::path& file)
{
    if (auto type = TypeRegistry::shared().typeIdentifierOfFile(file.string()))
        return *type;
    // ENOENT stands for every case in which the registry gives no type.
    return Error::posix(ENOENT, "type of " + file.string());
}

bool Scrivlet::conformsToPlainText(const std::string& typeIdentifier)
{
    return TypeRegistry::shared().conformsTo(typeIdentifier, TypeIdentifier::plainText);
}

bool Scrivlet::conformsToImage(const std::string& typeIdentifier)
{
    return TypeRegistry::shared().conformsTo(typeIdentifier, TypeIdentifier::image);
}

} // namespace tarnivo
