/*
 * Picks the reader that fits a file, either to search inside it or to list its members and take
 * one out, and holds the zip side of both jobs. Two fixed tables of function pointers drive this:
 * a lookup walks its table from the front and hands back the first entry whose test accepts the
 * file, or null. The zip entries lead to the functions in ZipMembers, while the tar and SQLite
 * ones forward to their own classes. No archive stays open between calls, so listing a zip and
 * then extracting from it reads its directory twice.
 */
#include "content/search/ContentSearchers.h"

#include "content/search/ArchiveMembers.h"
#include "content/search/SQLiteContentSearcher.h"
#include "content/search/TarArchive.h"
#include "platform/types/TypeRegistry.h"

#include <algorithm>

namespace tarnivo {

namespace ZipMembers {

bool canSearch(const std::filesystem::path& file)
{
    return canSearch(file, TypeRegistry::shared().typeIdentifierOfFile(file.string()));
}

// A known type decides alone, so a file named "a.zip" whose type does not conform to zip is
// refused. The extension counts only when there is no type.
bool canSearch(const std::filesystem::path& file, const std::optional<std::string>& type)
{
    if (type)
        return TypeRegistry::shared().conformsTo(*type, TypeIdentifier::zipArchive);
    std::string ext = file.extension().string();
    // The unsigned char parameter matters: tolower is undefined for the negative values a plain
    // char can hold for non-ASCII bytes.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".zip";
}

// The slash splits folder from name: "a/b.txt" gives "__MACOSX/a/._b.txt" and "b.txt" gives
// "__MACOSX/._b.txt". A path ending in a slash, such as "a/", leaves no name and so has no
// companion.
std::optional<std::string> sidecarPath(const std::string& path)
{
    if (path.starts_with("__MACOSX/"))
        return std::nullopt;
    const auto slash = path.rfind('/');
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    if (file.empty())
        return std::nullopt;
    if (slash == std::string::npos)
        return "__MACOSX/._" + file;
    return "__MACOSX/" + path.substr(0, slash) + "/._" + file;
}

std::vector<FoundItem> search(const std::filesystem::path& file, const std::vector<std::string>& words, bool allWords,
                              bool caseSensitive, const ContentProgress& progress)
{
    // Tested before the archive is opened, so a query with nothing to look for costs no file
    // access.
    if (!ArchiveMembers::hasSearchableWord(words))
        return {};
    const auto zip = ZipArchive::open(file);
    if (!zip)
        return {};
    // The callback turns an entry into a result, or drops it by returning nothing, as it does for
    // the "__MACOSX/" companions.
    return ArchiveMembers::searchNames(
        zip->entries(), words, allWords, caseSensitive, progress,
        [](const ZipArchive::Entry& entry, const std::string& name) -> std::optional<FoundItem> {
            if (entry.path.starts_with("__MACOSX/"))
                return std::nullopt;
            const auto category = entry.category == ZipArchive::Category::link ? FoundItem::Category::link
                                  : entry.category == ZipArchive::Category::directory
                                      ? FoundItem::Category::directory
                                      : FoundItem::Category::file;
            const std::uint64_t size =
                entry.uncompressedSize == 0xFFFFFFFF ? 0 : static_cast<std::uint64_t>(entry.uncompressedSize);
            return FoundItem{category, name, "", entry.path, size, entry.modified, entry.crc32};
        });
}

// Returns nothing on success. An archive that can't be opened is reported as corrupt, and the
// companion is applied last because it needs the finished file at the destination.
std::optional<ZipArchive::ExtractError> extract(const std::filesystem::path& archive, const std::string& entryPath,
                                                const std::filesystem::path& destination,
                                                const ContentProgress& progress)
{
    const auto zip = ZipArchive::open(archive);
    if (!zip)
        return ZipArchive::ExtractError::corrupt;
    const auto* entry = zip->entry(entryPath);
    if (!entry)
        return ZipArchive::ExtractError::notFound;
    // Inflated straight into the file a piece at a time; a member that fails on the way leaves no file.
    std::optional<ZipArchive::ExtractError> error;
    // The size is held at zero or above before the cast, since -1 would turn into
    // 18446744073709551615.
    const bool written = ArchiveMembers::writeMemberFile(
        destination, static_cast<std::uint64_t>(std::max<std::int64_t>(entry->uncompressedSize, 0)),
        [&](const ArchiveMembers::ChunkSink& write) {
            // Kept outside the callback because writeMemberFile only passes back a bool, which
            // can't say why decompression stopped.
            error = zip->decompress(*entry, progress, write);
            return !error;
        });
    // Must come before the test of the written flag: a failed decompression also makes the
    // callback return false, and would otherwise be reported as writeFailed.
    if (error)
        return error;
    if (!written)
        return ZipArchive::ExtractError::writeFailed;
    // The companion is optional. If it is absent or can't be decompressed within the size limit,
    // the member still counts as extracted.
    if (const auto sidecar = sidecarPath(entry->path))
        if (const auto* companion = zip->entry(*sidecar))
            if (const auto data =
                    zip->decompress(*companion, ContentProgress::none(), std::int64_t(AppleDouble::maxCompanionSize)))
                AppleDouble::apply(*data, destination);
    return std::nullopt;
}

} // namespace ZipMembers

namespace {

// The switch has no default, so a compiler that checks enum switches can point out a new error
// left without a text; at run time such a value falls through to "corrupt".
const char* zipErrorText(ZipArchive::ExtractError error)
{
    switch (error) {
    case ZipArchive::ExtractError::notFound: return "notFound";
    case ZipArchive::ExtractError::unsupportedMethod: return "unsupportedMethod";
    case ZipArchive::ExtractError::corrupt: return "corrupt";
    case ZipArchive::ExtractError::tooLarge: return "tooLarge";
    case ZipArchive::ExtractError::cancelled: return "cancelled";
    case ZipArchive::ExtractError::writeFailed: return "writeFailed";
    }
    return "corrupt";
}

const char* tarErrorText(TarArchive::ExtractError error)
{
    switch (error) {
    case TarArchive::ExtractError::notFound: return "notFound";
    case TarArchive::ExtractError::corrupt: return "corrupt";
    case TarArchive::ExtractError::tooLarge: return "tooLarge";
    case TarArchive::ExtractError::cancelled: return "cancelled";
    case TarArchive::ExtractError::writeFailed: return "writeFailed";
    }
    return "corrupt";
}

// Lets a zip entry count as a directory by its trailing slash even when its category says
// otherwise.
bool isDirectoryPath(const std::string& path)
{
    return path.ends_with('/');
}

} // namespace

namespace ContentSearchers {

const std::vector<ContentSearcher>& all()
{
    // Built once, on the first call, and constant afterwards, so the pointers searcher() hands out
    // stay valid. ZipMembers::canSearch is overloaded; the field's type selects the version that
    // takes a type.
    static const std::vector<ContentSearcher> searchers = {
        {"zip", ZipMembers::canSearch, ZipMembers::search},
        {"tar", TarArchive::canSearch, TarArchive::search},
        {"sqlite", [](const std::filesystem::path& file, const std::optional<std::string>&) {
             return SQLiteContentSearcher::canSearch(file);
         },
         [](const std::filesystem::path& file, const std::vector<std::string>& words, bool allWords, bool caseSensitive,
            const ContentProgress& progress) {
             return SQLiteContentSearcher::search(file, words, allWords, caseSensitive, progress);
         }},
    };
    return searchers;
}

const ContentSearcher* searcher(const std::filesystem::path& file)
{
    // The type is looked up once here and shared by the tests of all the table's entries.
    return searcher(file, TypeRegistry::shared().typeIdentifierOfFile(file.string()));
}

const ContentSearcher* searcher(const std::filesystem::path& file, const std::optional<std::string>& type)
{
    // The loop must bind by reference, because the address of the entry is returned.
    for (const auto& s : all())
        if (s.canSearch(file, type))
            return &s;
    return nullptr;
}

} // namespace ContentSearchers

namespace ContentExtractors {

const std::vector<ContentExtractor>& all()
{
    static const std::vector<ContentExtractor> extractors = {
        {"zip", ZipMembers::canSearch,
         [](const std::filesystem::path& archive) -> std::optional<std::vector<ContentExtractor::Member>> {
             const auto zip = ZipArchive::open(archive);
             if (!zip)
                 return std::nullopt;
             std::vector<ContentExtractor::Member> members;
             for (const auto& e : zip->entries())
                 members.push_back({e.path,
                                    e.category == ZipArchive::Category::directory || isDirectoryPath(e.path),
                                    e.category == ZipArchive::Category::link,
                                    e.uncompressedSize < 0 ? 0 : static_cast<std::uint64_t>(e.uncompressedSize),
                                    e.modified});
             return members;
         },
         [](const std::filesystem::path& archive, const std::string& entryPath,
            const std::filesystem::path& destination, const ContentProgress& progress) -> std::optional<std::string> {
             if (const auto error = ZipMembers::extract(archive, entryPath, destination, progress))
                 return zipErrorText(*error);
             return std::nullopt;
         }},
        {"tar", TarArchive::canSearch,
         [](const std::filesystem::path& archive) -> std::optional<std::vector<ContentExtractor::Member>> {
             const auto tar = TarArchive::open(archive);
             if (!tar)
                 return std::nullopt;
             std::vector<ContentExtractor::Member> members;
             for (const auto& e : tar->entries())
                 members.push_back(
                     {e.path, e.category == FoundItem::Category::directory,
                      e.category == FoundItem::Category::link, e.size, e.modified});
             return members;
         },
         [](const std::filesystem::path& archive, const std::string& entryPath,
            const std::filesystem::path& destination, const ContentProgress& progress) -> std::optional<std::string> {
             if (const auto error = TarArchive::extract(archive, entryPath, destination, progress))
                 return tarErrorText(*error);
             return std::nullopt;
         }},
    };
    return extractors;
}

const ContentExtractor* extractor(const std::filesystem::path& file)
{
    return extractor(file, TypeRegistry::shared().typeIdentifierOfFile(file.string()));
}

const ContentExtractor* extractor(const std::filesystem::path& file, const std::optional<std::string>& type)
{
    // As with the searchers, table order settles which reader wins when more than one accepts the
    // file.
    for (const auto& e : all())
        if (e.canExtract(file, type))
            return &e;
    return nullptr;
}

} // namespace ContentExtractors

} // namespace tarnivo
