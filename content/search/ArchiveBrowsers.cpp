/*
 * Joins the archive readers to container browsing: registerAll hands over a test, a browser
 * factory, a type list and an extraction function. These functions capture nothing and look the
 * reader up again from the path on each call. The factory moves the member list it read into the
 * browser, which builds its entries from that list without opening the archive again.
 */
#include "content/search/ArchiveBrowsers.h"

#include "content/search/ArchiveTempFiles.h"
#include "platform/types/TypeRegistry.h"

#include <string_view>

namespace tarnivo {

std::vector<ContainerFlatEntry> ArchiveContainerBrowser::normalisedFlatEntries() const
{
    std::vector<ContainerFlatEntry> entries;
    entries.reserve(members.size());
    for (const auto& member : members) {
        if (isZip && member.path.starts_with("__MACOSX/"))
            continue;
        // A zip size of 4294967294 still passes unchanged, and a tar member keeps even 4294967295.
        const std::uint64_t size = isZip && member.size == 0xFFFFFFFF ? 0 : member.size;
        // A member that normalised turns down is dropped, so the result can be shorter than the
        // reserve.
        if (auto entry = ContainerTree::normalised(member.path, member.isDirectory, size, member.modified))
            entries.push_back(std::move(*entry));
    }
    return entries;
}

void ArchiveBrowsers::registerAll()
{
    std::vector<std::string> types{std::string(TypeIdentifier::zipArchive)};
    if (TypeRegistry::shared().isDeclared(TypeIdentifier::tarArchive))
        types.emplace_back(TypeIdentifier::tarArchive);
    ContainerBrowsers::setReaders(
        {[](const std::string& path) { return ContentExtractors::extractor(path) != nullptr; },
         [](const std::string& path) -> std::unique_ptr<ContainerBrowser> {
             const ContentExtractor* reader = ContentExtractors::extractor(path);
             if (!reader)
                 return nullptr;
             auto members = reader->members(path);
             if (!members)
                 return nullptr;
             // The reader's name must be exactly "zip", or both zip rules in normalisedFlatEntries
             // stay off.
             return std::make_unique<ArchiveContainerBrowser>(std::move(*members), std::string_view(reader->name) == "zip");
         },
         std::move(types),
         [](const std::string& archive, const std::string& entryPath, ContainerExtractionFolder folder,
            const ContentProgress& progress) -> Result<std::string> {
             const ContentExtractor* reader = ContentExtractors::extractor(archive);
             if (!reader)
                 return Error{"Archive", 0, "no reader for " + archive};
             // Any value but open goes to the preview folder; a folder error is left for
             // keptMember to return.
             const auto base = folder == ContainerExtractionFolder::open ? ArchiveTempFiles::openDirectory()
                                                                         : ArchiveTempFiles::previewDirectory();
             const auto file = ArchiveTempFiles::keptMember(base, *reader, archive, entryPath, progress);
             if (!file)
                 return file.error();
             return file->string();
         }});
}

} // namespace tarnivo
