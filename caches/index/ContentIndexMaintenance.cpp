/*
 * Keeps the stored tree of files and folders in step with the disk: it creates records for folders
 * and their ancestors, adds new or changed files with their words, and drops records whose files
 * are gone. A stored file is matched by name in its folder's listing and judged by its
 * modification date. Extraction runs inside add while progress is posted to the main queue, and
 * currentXPCFile lets late reports be told from current ones.
 */
#include "caches/DataConvertible.h"
#include "caches/index/ContentIndex.h"
#include "caches/index/ContentIndexServices.h"

#include "core/ActivityItem.h"
#include "core/LogFunc.h"
#include "core/MainQueue.h"

#include <algorithm>
#include <cmath>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>

namespace tarnivo {

namespace {

// The content modification date in seconds since 2001, or absent when it cannot be read.
std::optional<double> modificationSince2001(const std::filesystem::path& url)
{
    struct statx info {};
    // A symbolic link is dated by itself, not by its target. The mask is checked too, because
    // statx can succeed without supplying a modification time.
    if (::statx(AT_FDCWD, url.c_str(), AT_SYMLINK_NOFOLLOW, STATX_MTIME, &info) != 0 || !(info.stx_mask & STATX_MTIME))
        return std::nullopt;
    return static_cast<double>(info.stx_mtime.tv_sec) + info.stx_mtime.tv_nsec / 1e9 - referenceDateOffset;
}

} // namespace

// Rounds down to whole seconds, so 10.9 gives 10 and -0.5 gives -1.
std::int32_t ContentIndex::dateToInt32(std::optional<double> secondsSince2001)
{
    if (!secondsSince2001)
        return 0;
    const double seconds = std::floor(*secondsSince2001);
    // Negated so that NaN, which fails both comparisons, also ends here; converting NaN or an
    // out-of-range value to an integer would be undefined.
    if (!(seconds >= -2147483648.0 && seconds <= 2147483647.0))
        return 0;
    return static_cast<std::int32_t>(seconds);
}

// Any difference counts, so a file put back with an older date is read again too, as is one whose
// date cannot be read. Fractions are ignored: 100.9 on disk matches a stored 100.
bool ContentIndex::hasChanged(const ContentIndexFSItem& item, const std::filesystem::path& onDisk)
{
    const auto date = modificationSince2001(onDisk);
    return !date || static_cast<std::int64_t>(std::trunc(*date)) != item.modificationDate;
}

bool ContentIndex::isFileStillActive(const std::optional<std::filesystem::path>& file) const
{
    return currentXPCFile.value() == file;
}

// Callers share lastProgressUpdateTime, which moves only when the answer is true. With an interval
// of 0.25, a first call at 5.0 s and calls at 5.1 and 5.25 s answer true, false, true.
bool ContentIndex::progressIsDue(double interval)
{
    const auto now = services->clock->uptime();
    if (lastProgressUpdateTime != Clock::Uptime{} && now - lastProgressUpdateTime < secondsToDuration(interval))
        return false;
    lastProgressUpdateTime = now;
    return true;
}

void ContentIndex::updateActivityItemProgress(const std::shared_ptr<ActivityItem>& activity,
                                              const std::filesystem::path& current, std::int64_t completed)
{
    MainQueue::post([activity, current, completed] {
        activity->setCurrentItemTarget(current);
        activity->setCompletedUnitCount(completed);
        activity->setCurrentItemPercentage(0);
        activity->save();
    });
}

// Walks down from the root, id 0, reusing stored ancestors and creating the others: for a/b/c/d
// with only a stored, b is made under a's id and c under b's new id, then d is written as the
// folder itself.
std::optional<ContentIndexFSItem> ContentIndex::insert(const std::filesystem::path& folder)
{
    auto parts = pathParts(folder.parent_path());
    std::uint32_t parent = 0;
    for (const auto& part : parts) {
        auto listing = loadFolderContents(parent);
        if (auto found = listing ? listing->find(part) : FolderListing::iterator{}; listing && found != listing->end()) {
            parent = found->second.fsid;
            continue;
        }
        if (!storage_)
            return std::nullopt;
        ContentIndexFSItem made{.fsid = storage_->newFSItemID(), .parentID = parent,
                                .type = ContentIndexFSItem::Types::directory, .name = part, .creationDate = 0,
                                .modificationDate = 0, .version = 1, .size = 0};
        write(made);
        parent = made.fsid;
    }
    // Dated by the build once its files are stored.
    auto item = urlToFSItem(parent, folder);
    item.modificationDate = 0;
    write(item);
    return item;
}

void ContentIndex::add(const std::vector<std::filesystem::path>& files, std::uint32_t parentID,
                       ContentIndexMode indexMode, const std::shared_ptr<ActivityItem>& activity,
                       const std::function<void(float)>& progressHandler, std::int64_t& numberOfFSItems)
{
    // A copy of the cached listing, so removeFSItem can drop the cached one during the loop
    // without invalidating known.
    const auto listing = loadFolderContents(parentID);
    if (!listing)
        return;
    for (const auto& file : files) {
        if (shouldCancel) {
            LogFunc("shouldCancel!");
            return;
        }
        std::optional<ContentIndexFSItem> made;
        auto known = listing->find(file.filename().string());
        if (known == listing->end() || hasChanged(known->second, file)) {
            if (known != listing->end())
                removeFSItem(known->second.fsid);
            made = urlToFSItem(parentID, file);
        }
        ++numberOfFSItems;
        if (progressIsDue(0.25))
            updateActivityItemProgress(activity, file, numberOfFSItems);
        if (!made)
            continue;
        if (indexMode == ContentIndexMode::off) {
            write(*made);
            continue;
        }
        // Set before the extraction and cleared after it, so a report that reaches the main queue
        // late fails isFileStillActive and cannot overwrite the progress of the next file.
        currentXPCFile.access([&](auto& current) { current = file; });
        std::weak_ptr<ContentIndex> weak = weak_from_this();
        auto answer = services->wordsInFile(
            file, indexMode == ContentIndexMode::ocrAndTextDocuments,
            [weak, file, activity, progressHandler](float p) {
                MainQueue::post([weak, file, activity, progressHandler, p] {
                    auto index = weak.lock();
                    if (!index || !index->isFileStillActive(file))
                        return;
                    activity->setCurrentItemTarget(file);
                    activity->setCurrentItemPercentage(p);
                    activity->save();
                    progressHandler(p);
                });
            },
            [this] { return shouldCancel.load(); });
        currentXPCFile.access([](auto& current) { current.reset(); });
        // What a stopped extraction answers is the cancel's, not a failure of the build: the file is
        // kept without words.
        if (shouldCancel) {
            write(*made);
            LogFunc("shouldCancel!");
            return;
        }
        // The item goes in after its words, so a build that dies between them reads the document again.
        if (answer.words && storage_)
            storage_->indexWords(made->fsid, {answer.words->begin(), answer.words->end()});
        write(*made);
        // Thrown after the write, so the file's record is kept even though its words could not be
        // read.
        if (!answer.words && answer.error)
            throw ContentIndexError(*answer.error);
    }
}

// Compares last path components only, so localItems must be the entries of this one folder; an
// empty list removes every child in the listing.
void ContentIndex::removeExtraFiles(const std::vector<std::filesystem::path>& localItems, std::uint32_t directory)
{
    const auto listing = loadFolderContents(directory);
    if (!listing)
        return;
    std::set<std::string> names;
    for (const auto& item : localItems)
        names.insert(item.filename().string());
    for (const auto& [name, item] : *listing)
        if (!names.contains(name))
            removeFSItem(item.fsid);
}

void ContentIndex::removeFSItem(std::uint32_t withID)
{
    if (!storage_)
        return;
    // Looked up before the removal, while the record still tells which parent's cached listing
    // names the item.
    if (auto item = storage_->loadFSItem(withID))
        dropListing(item->parentID);
    storage_->removeFSItem(withID);
}

void ContentIndex::purge()
{
    if (!storage_)
        return;
    try {
        storage_->purgeAndCompact();
    } catch (const std::exception& error) {
        services->showErrorAlert(Error{"ContentIndex", -1, error.what()});
    }
}

} // namespace tarnivo
