/*
 * Fills and empties the children of rows that can be opened, and takes archive members out to
 * files for previews. loadChildren chooses the source (archive level, folder on disk or remembered
 * listing), sorts the rows and stores them with a single changed(). New children get this row as
 * parent through shared_from_this(), so the row must already be held by a shared_ptr. Loading and
 * purging end in changed() and so belong on the main thread; resolvedPreviewURL may extract a
 * member and belongs off it.
 */
#include "core/LogFunc.h"
#include "platform/fs/DirectoryIterator.h"
#include "platform/fs/FSErrors.h"
#include "platform/fs/FSUtilities.h"
#include "platform/fs/PathText.h"
#include "platform/types/TypeRegistry.h"
#include "protocol/CachedFolderListings.h"
#include "query/TextSupport.h"
#include "results/UINode.h"

#include <algorithm>
#include <filesystem>
#include <iostream>

namespace tarnivo {

namespace {

// The entries of a folder, hidden ones only when asked; the error's description when it can't be read.
struct FolderEntries {
    std::vector<std::string> paths;
    std::optional<std::string> error;
};

// An empty folder and an unreadable one both give no paths; only error tells them apart. Hidden
// here means a name that starts with a dot.
FolderEntries listFolder(const std::string& folder, bool includeHiddenItems)
{
    DirectoryIterator iterator;
    DirectoryListing listing = iterator.contentsOfDirectoryAtPath(folder, {});
    FolderEntries entries;
    if (listing.errorNumber != 0) {
        entries.error = "The folder " + folder + " could not be listed: " + errnoName(listing.errorNumber);
        return entries;
    }
    for (const FSItemAndAttrs& item : listing.items)
        if (includeHiddenItems || !item.name.starts_with("."))
            entries.paths.push_back(item.fullPath);
    return entries;
}

} // namespace

// Compares the lower-cased extension with those the type registry declares for each browsable
// content type, so ZIP and zip count as the same. A type without a declaration is skipped.
bool UINode::namesBrowsableArchive(const std::string& path)
{
    const std::string extension = lowercased(pathExtension(path));
    if (extension.empty())
        return false;
    for (const std::string& type : ContainerBrowsers::browsableContentTypes())
        if (const auto declared = TypeRegistry::shared().declaration(type))
            if (std::find(declared->filenameExtensions.begin(), declared->filenameExtensions.end(), extension) !=
                declared->filenameExtensions.end())
                return true;
    return false;
}

void UINode::loadChildren(Column currentColumn, bool currentColumnReversed, const QueryContainer* forQuery)
{
    // The state is copied here and stored whole at the end, so a change stored in between would be
    // overwritten; keeping all changes on the main thread prevents that.
    Changable changes = dynamic();
    const bool archive = changes.kind == Kind::file && opensAsArchive;
    if (changes.kind != Kind::folder && !archive)
        return;
    // Children already present are kept and only sorted again, which is all a new sort column
    // needs. After purgeChildren(), or when the last listing came back empty, the source is read
    // again.
    if (changes.children.empty()) {
        if (archive) {
            // Opened when asked, not for every archive listed; its members share it.
            if (const auto opened = CurrentContainer::open(fileURL))
                changes.children = nodesForArchiveLevel(opened);
        } else {
            // A folder row with a container lies inside an archive, so its members come from there
            // and not from the disk.
            changes.children = container ? nodesForArchiveLevel(container) : nodesForFolderOrItsCache();
        }
    }
    // Sorted before the state is stored, so readers on other threads do not see the new children
    // in unsorted order.
    changes.children = sortNodes(changes.children, currentColumn, currentColumnReversed, forQuery);
    changed(std::move(changes));
}

void UINode::purgeChildren()
{
    Changable changes = dynamic();
    if (changes.kind != Kind::folder && !(changes.kind == Kind::file && opensAsArchive))
        return;
    changes.children.clear();
    changed(std::move(changes));
}

std::vector<UINode::Ptr> UINode::nodesForFolderOrItsCache()
{
    std::error_code error;
    // Both conditions are needed: a folder that is there is read from the disk even if the cache
    // search found it, and a missing one from another source goes to the ordinary listing, which
    // logs the error and gives no rows.
    const bool fromCache =
        !std::filesystem::exists(fileURL, error) &&
        suppliedSearchResult.read([](const std::optional<SearchResult>& r) {
            return r && r->searchResultSuppliedBy == SearchResultSupplier::CompactContentIndex;
        });
    if (!fromCache)
        return nodesForContentsOfFolderIgnoringError(fileURL);
    // The folder's disk may be away: its cache remembers what the folder held.
    std::vector<Ptr> nodes;
    for (const std::string& path : CachedFolderListings::children(fileURL))
        nodes.push_back(std::make_shared<UINode>(path, shared_from_this(), nullptr, environmentWindow, false,
                                                 std::vector<std::string>{}));
    return nodes;
}

std::vector<UINode::Ptr> UINode::nodesForArchiveLevel(const std::shared_ptr<const CurrentContainer>& archive)
{
    // Without a found item the row stands for the archive itself and asks for the top level; a
    // folder member asks for the level at its own location.
    return nodesForArchiveMembers(archive, archive->children(foundItem ? foundItem->location : std::string()),
                                  environmentWindow, shared_from_this());
}

std::vector<UINode::Ptr> UINode::nodesForArchiveMembers(const std::shared_ptr<const CurrentContainer>& archive,
                                                        const std::vector<ContainerEntryNode>& members,
                                                        EnvironmentWindow environmentWindow, const Ptr& parent)
{
    std::vector<Ptr> nodes;
    nodes.reserve(members.size());
    for (const ContainerEntryNode& entry : members) {
        const FoundItem item{entry.isDirectory ? FoundItem::Category::directory : FoundItem::Category::file,
                             entry.name,
                             "",
                             entry.internalPath,
                             entry.size,
                             entry.modified,
                             std::nullopt};
        // The member docs/a.txt of /x/b.zip gets the path /x/b.zip/docs/a.txt, which names it but
        // is no file on the disk; that is why a preview needs resolvedPreviewURL().
        nodes.push_back(std::make_shared<UINode>(item, std::vector<std::string>{},
                                                 archive->containerURL + "/" + entry.internalPath,
                                                 environmentWindow, parent, archive));
    }
    return nodes;
}

std::optional<std::string> UINode::resolvedPreviewURL() const
{
    // Must come before the lock, since preview is set only for rows of archive members. Folders
    // inside an archive also answer with their own path.
    if (!container || !foundItem ||
        (foundItem->type != FoundItem::Category::file && foundItem->type != FoundItem::Category::link))
        return fileURL;
    // Held through the extraction, so a second caller waits and then finds the url. It is a
    // separate mutex from the row's lock, so a slow extraction does not hold up reads of the row
    // state.
    std::lock_guard hold(preview->extracting);
    if (preview->url)
        return preview->url;
    // A member of exactly 104,857,600 bytes is still extracted; one byte more gives no preview.
    if (foundItem->size > maximumPreviewExtractSize || !ContainerBrowsers::canBrowse(container->containerURL))
        return std::nullopt;
    auto file = ContainerBrowsers::extractToTemporaryFolder(container->containerURL, foundItem->location,
                                                            ContainerExtractionFolder::preview);
    if (!file) {
        LogFunc("Archive entry preview extract failed for " + foundItem->location + ": " + file.error().message);
        return std::nullopt;
    }
    // Only a success is remembered; after a failure the next call tries to extract again.
    preview->url = *file;
    return preview->url;
}

std::vector<UINode::Ptr> UINode::nodesForContentsOfFolderIgnoringError(const std::string& folder)
{
    const auto& bootVolume = FSUtilities::bootVolumeURL();
    // If the boot volume's path is /Volumes/Main, a row with that path lists "/" instead.
    FolderEntries entries = listFolder(bootVolume && folder == *bootVolume ? "/" : folder, false);
    if (entries.error)
        LogFunc(*entries.error);
    std::vector<Ptr> nodes;
    for (const std::string& path : entries.paths)
        nodes.push_back(std::make_shared<UINode>(path, shared_from_this(), nullptr, environmentWindow, false,
                                                 std::vector<std::string>{}));
    return nodes;
}

std::vector<UINode::Ptr> UINode::nodesForContentsOfFolder(const std::string& folder, EnvironmentWindow environmentWindow,
                                                          bool includeHiddenItems,
                                                          const std::vector<std::string>& displayWordsToHighlight)
{
    FolderEntries entries = listFolder(folder, includeHiddenItems);
    if (entries.error)
        std::cout << *entries.error << std::endl;
    const auto& bootVolume = FSUtilities::bootVolumeURL();
    std::vector<Ptr> nodes;
    // Here the boot volume is swapped among the entries, not as the folder listed: when /Volumes
    // holds Main and Main is the boot volume, its row gets the path "/". The rows have no parent
    // because they are the top level of a view.
    for (const std::string& path : entries.paths)
        nodes.push_back(std::make_shared<UINode>(bootVolume && path == *bootVolume ? "/" : path, nullptr, nullptr,
                                                 environmentWindow, false, displayWordsToHighlight));
    return nodes;
}

} // namespace tarnivo
