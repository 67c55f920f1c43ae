/*
 * Holds one disk's folder tree in memory, with the file names of each folder, and answers name
 * searches from it. Listings replace a folder's contents, searches walk the nodes, hits raise a
 * folder's score, and eviction removes the folders with the lowest scores. Nodes live in one table
 * keyed by id, where parents have lower ids than their children and each child list is sorted by
 * name. The table, its byte total and the times are guarded by one lock; the underscore helpers
 * don't take it and count on their caller holding it. Each change to the tree must adjust the byte
 * total by the same amount.
 */
#include "search/fs/FSCILive.h"

#include "core/OperationQueue.h"
#include "platform/fs/PathText.h"

#include <algorithm>
#include <limits>
#include <set>
#include <unordered_map>

namespace tarnivo {

// The clock parameter hides the member and has been moved from by the time it is read, hence
// this->clock here and in the body.
FSCILive::FSCILive(std::string diskURL, std::string diskKey, std::shared_ptr<const Clock> clock)
    : diskURL(withoutTrailingSlashes(diskURL)), diskKey(std::move(diskKey)),
      clock(std::move(clock)), _lastAccessTime(this->clock->now())
{
    FolderNode root(rootID, std::nullopt, {}, admissionCredit, nowSeconds(*this->clock));
    // Only the node's own size is counted: the root stands in no parent's list, so it has no entry
    // bytes.
    _totalBytes = root.estimatedByteSize();
    nodesByID.emplace(rootID, std::move(root));
}

std::uint32_t FSCILive::nowSeconds(const Clock& clock)
{
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(clock.now().time_since_epoch()).count();
    // Going through the unsigned 64-bit type keeps the low 32 bits of the count.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(seconds));
}

bool FSCILive::needsUpdates() const
{
    return lock.exclusive([&] {
        if (updating)
            return false;
        // Due when no update has ever completed, or when more than the interval has passed since
        // the last one did; exactly the interval is not yet enough.
        return !lastCompletedUpdate ||
               clock->now() - *lastCompletedUpdate > secondsToDuration(updateInterval);
    });
}

void FSCILive::beginUpdates()
{
    lock.exclusive([&] {
        updating = true;
        _lastAccessTime = clock->now();
    });
}

void FSCILive::finaliseUpdate(bool wasCanceled)
{
    lock.exclusive([&] {
        updating = false;
        // A cancelled update leaves the old completion time, so the disk remains as due as it was
        // before.
        if (!wasCanceled)
            lastCompletedUpdate = clock->now();
    });
}

Clock::Date FSCILive::lastAccess() const
{
    return lock.exclusive([&] { return _lastAccessTime; });
}

std::size_t FSCILive::totalBytes() const
{
    return lock.exclusive([&] { return _totalBytes; });
}

std::size_t FSCILive::folderCount() const
{
    return lock.exclusive([&] { return nodesByID.size(); });
}

std::optional<FolderNode> FSCILive::folder(const std::string& path) const
{
    return lock.exclusive([&]() -> std::optional<FolderNode> {
        const auto id = _existingNodeID(path);
        if (!id)
            return std::nullopt;
        // The caller gets a copy, which stays valid after the lock is released and the node is
        // changed or evicted.
        return nodesByID.at(*id);
    });
}

// The disk's own path gives an empty list, which means the root node; a path outside the disk
// gives no list at all. Callers depend on that difference.
std::optional<std::vector<std::string>> FSCILive::relativeComponents(std::string_view path) const
{
    if (!pathIsInside(diskURL, path))
        return std::nullopt;
    std::vector<std::string> components;
    // For the disk "/Volumes/X" the first 10 characters are cut, so "/Volumes/X/a/b" leaves "/a/b"
    // and the names "a" and "b". The root disk cuts nothing.
    for (const std::string_view piece : pathComponents(path.substr(diskURL == "/" ? 0 : diskURL.size())))
        components.emplace_back(piece);
    return components;
}

// Walks down from the root one name at a time and creates nothing; the first unknown name ends it.
std::optional<std::uint32_t> FSCILive::_existingNodeID(std::string_view path) const
{
    const auto components = relativeComponents(path);
    if (!components)
        return std::nullopt;
    std::uint32_t current = rootID;
    for (const std::string& name : *components) {
        const auto child = _childNode(nodesByID.at(current), name);
        if (!child)
            return std::nullopt;
        current = *child;
    }
    return current;
}

// Binary search by name for the place where the name is or would have to be inserted. It needs the
// list sorted and every id in it present in nodesByID, because at() throws for a missing one.
std::size_t FSCILive::_childPlace(const FolderNode& parent, std::string_view name) const
{
    const auto place = std::lower_bound(parent.childDirs.begin(), parent.childDirs.end(), name,
                                        [&](std::uint32_t id, std::string_view wanted) {
                                            return std::string_view(nodesByID.at(id).name) < wanted;
                                        });
    return static_cast<std::size_t>(place - parent.childDirs.begin());
}

std::optional<std::uint32_t> FSCILive::_childNode(const FolderNode& parent, std::string_view name) const
{
    const std::size_t place = _childPlace(parent, name);
    // The search gives the first name not below the wanted one, which may be a different name:
    // looking for "b" among "a" and "c" stops at "c".
    if (place == parent.childDirs.size() || nodesByID.at(parent.childDirs[place]).name != name)
        return std::nullopt;
    return parent.childDirs[place];
}

// Like _existingNodeID, but missing folders are created on the way. If ids run out partway, the
// folders made so far stay.
std::optional<std::uint32_t> FSCILive::_madeNodeID(std::string_view path)
{
    const auto components = relativeComponents(path);
    if (!components)
        return std::nullopt;
    std::uint32_t current = rootID;
    for (const std::string& name : *components) {
        const auto child = _ensureChildNode(current, name);
        if (!child)
            return std::nullopt;
        current = *child;
    }
    return current;
}

std::optional<std::uint32_t> FSCILive::_ensureChildNode(std::uint32_t parentID, std::string_view name)
{
    const auto parent = nodesByID.find(parentID);
    if (parent == nodesByID.end())
        return std::nullopt;
    auto& children = parent->second.childDirs;
    // The place stays right across the creation below, as _newNode adds to the table but leaves
    // the parent's child list alone; inserting there keeps the list sorted.
    const std::size_t place = _childPlace(parent->second, name);
    if (place < children.size() && nodesByID.at(children[place]).name == name)
        return children[place];
    const auto id = _newNode(parentID, name);
    if (id)
        children.insert(children.begin() + static_cast<std::ptrdiff_t>(place), *id);
    return id;
}

// Adds the node to the table only. The caller must put the id into the parent's child list, whose
// entry is already included in the byte total here.
std::optional<std::uint32_t> FSCILive::_newNode(std::uint32_t parentID, std::string_view name)
{
    // The highest value is never given out: recordListing uses it to mark a folder that has no id
    // yet.
    if (nextID == std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    // Ids only grow and a parent exists before its children, which gives the order that the path
    // building in candidates needs.
    const std::uint32_t id = nextID++;
    FolderNode node(id, parentID, std::string(name), admissionCredit, nowSeconds(*clock));
    _totalBytes += node.estimatedByteSize() + node.entryByteSize();
    nodesByID.emplace_hint(nodesByID.end(), id, std::move(node)); // the highest id yet
    return id;
}

void FSCILive::FolderContents::addFile(std::string_view name)
{
    appendPackedName(fileNameBytes, fileNameOffsets, name);
}

void FSCILive::FolderContents::addFolder(std::string_view name)
{
    // Names are packed end to end and only their ends are kept: "src" and "lib" become "srclib"
    // with the ends 3 and 6.
    folderNames.append(name);
    folderNameEnds.push_back(folderNames.size());
}

void FSCILive::FolderContents::clear()
{
    // A listing far above the usual gives its room back.
    constexpr std::size_t keptBytes = 1 << 20;
    // clear() would keep the capacity, so an oversized buffer is swapped with an empty temporary
    // that frees it. The limit is 1 MiB for each buffer, which is 262144 entries for the four-byte
    // offsets.
    const auto empty = [](auto& buffer, std::size_t elementSize) {
        if (buffer.capacity() * elementSize > keptBytes)
            std::remove_reference_t<decltype(buffer)>().swap(buffer);
        else
            buffer.clear();
    };
    empty(fileNameBytes, 1);
    empty(fileNameOffsets, sizeof(std::uint32_t));
    empty(folderNames, 1);
    empty(folderNameEnds, sizeof(std::size_t));
}

void FSCILive::addDirectoryContents(const std::string& currentPath,
                                    const std::vector<std::string_view>& fileNames,
                                    const std::vector<std::string_view>& subdirectoryNames)
{
    FolderContents contents;
    for (const std::string_view name : fileNames)
        contents.addFile(name);
    for (const std::string_view name : subdirectoryNames)
        contents.addFolder(name);
    recordListing(currentPath, std::nullopt, contents);
}

// Makes the cached folder equal to what was just listed: file names are replaced, known subfolders
// keep their ids and subtrees, vanished ones are removed and new ones added. The result follows
// the order of the listing, so a caller can pass each id back as knownID when it lists that
// subfolder; it is empty when the path can't be recorded. Sorting and copying happen before the
// lock is taken, to hold it briefly.
std::vector<std::uint32_t> FSCILive::recordListing(const std::string& currentPath,
                                                   std::optional<std::uint32_t> knownID,
                                                   const FolderContents& contents)
{
    std::vector<std::string_view> subdirectoryNames;
    subdirectoryNames.reserve(contents.folderNameEnds.size());
    // Each name runs from the end of the one before to its own end. The views point into contents,
    // which must stay unchanged until the call is over.
    for (std::size_t start = 0; const std::size_t end : contents.folderNameEnds) {
        subdirectoryNames.emplace_back(contents.folderNames.data() + start, end - start);
        start = end;
    }
    // The listed folders in name order, as the cache keeps them; a name listed twice stands for the
    // folder of its first listing.
    const std::size_t listed = subdirectoryNames.size();
    std::vector<std::uint32_t> byName(listed);
    for (std::uint32_t i = 0; i < listed; ++i)
        byName[i] = i;
    std::stable_sort(byName.begin(), byName.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return subdirectoryNames[a] < subdirectoryNames[b]; });
    // Maps each position to the first one with the same name. For "b", "a", "b" the name order is
    // 1, 0, 2 and the result 0, 1, 0. The sort must be stable, or the later "b" could be taken for
    // the first.
    std::vector<std::uint32_t> firstListing(listed);
    for (std::size_t j = 0; j < listed; ++j)
        firstListing[byName[j]] = j > 0 && subdirectoryNames[byName[j]] == subdirectoryNames[byName[j - 1]]
                                      ? firstListing[byName[j - 1]]
                                      : byName[j];
    constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();
    std::vector<std::uint32_t> childIDs(listed, none);
    std::vector<std::uint32_t> children;
    children.reserve(listed);
    bool recorded = false;
    // Cached names take only the room they need.
    std::vector<std::uint8_t> fileNameBytes(contents.fileNameBytes.begin(), contents.fileNameBytes.end());
    std::vector<std::uint32_t> fileNameOffsets(contents.fileNameOffsets.begin(), contents.fileNameOffsets.end());
    lock.exclusive([&] {
        _lastAccessTime = clock->now();
        // Ids are never reused: a cached folder of that id is the folder at that path.
        auto found = knownID ? nodesByID.find(*knownID) : nodesByID.end();
        // Without an id, or when that folder has been evicted meanwhile, the path decides, and
        // missing folders on the way are created.
        if (found == nodesByID.end()) {
            const auto id = _madeNodeID(currentPath);
            // This leaves only the locked block; recorded stays false, and the result is emptied
            // below.
            if (!id)
                return;
            found = nodesByID.find(*id);
        }
        recorded = true;
        const std::uint32_t id = found->first;
        FolderNode& node = found->second;
        // The bytes of the old names come off before those of the new ones go on, which keeps the
        // total exact.
        _totalBytes -= node.removeFileNames();
        _totalBytes += node.takeFileNames(std::move(fileNameBytes), std::move(fileNameOffsets));

        // The cached child folders and the listed ones side by side, both in name order: a cached
        // folder that was not listed this time is gone from the disk.
        std::vector<std::uint32_t> gone;
        std::size_t j = 0;
        for (const std::uint32_t childID : node.childDirs) {
            const std::string_view name = nodesByID.at(childID).name;
            while (j < listed && subdirectoryNames[byName[j]] < name)
                ++j;
            // The scan stops at the first of several equal names, so the cached id goes to the
            // first listing; the repeats copy it further down.
            if (j < listed && subdirectoryNames[byName[j]] == name)
                childIDs[byName[j]] = childID;
            else
                gone.push_back(childID);
        }
        // No unlinking here, since the whole child list is replaced below. Until then it still
        // holds the removed ids, so nothing in between may search it with _childPlace.
        for (const std::uint32_t childID : gone)
            _removeSubtree(childID, false);
        // New folders take their ids in the order of the listing.
        for (std::uint32_t i = 0; i < listed; ++i) {
            // The first listing always lies before its repeats, so its id is already settled when
            // they are reached.
            if (firstListing[i] != i) {
                childIDs[i] = childIDs[firstListing[i]];
            } else if (childIDs[i] == none) {
                const auto child = _newNode(id, subdirectoryNames[i]);
                if (!child) {
                    childIDs.resize(i);
                    break;
                }
                childIDs[i] = *child;
            }
        }
        // One id per distinct name, in name order: the sorted list that _childPlace searches.
        for (const std::uint32_t i : byName)
            if (i < childIDs.size() && firstListing[i] == i)
                children.push_back(childIDs[i]);
        node.childDirs = std::move(children);
    });
    if (!recorded)
        childIDs.clear();
    return childIDs;
}

// Climbs from the folder to the root collecting names, then joins them in reverse behind the
// disk's path. An unknown id gives nothing.
std::optional<std::string> FSCILive::_buildPath(std::uint32_t id) const
{
    auto node = nodesByID.find(id);
    if (node == nodesByID.end())
        return std::nullopt;
    std::vector<const std::string*> names;
    while (node != nodesByID.end() && node->first != rootID) {
        names.push_back(&node->second.name);
        if (!node->second.parentID)
            break;
        node = nodesByID.find(*node->second.parentID);
    }
    // No names for an id that exists means the root, whose path is the disk's.
    if (names.empty())
        return diskURL;
    // The root disk starts from an empty string, since each name brings its own slash and "//a"
    // would result otherwise.
    std::string path = diskURL == "/" ? std::string() : diskURL;
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        path += '/';
        path += **name;
    }
    return path;
}

// Tests every cached file and folder name and returns the matches with full paths. A file carries
// the id of the folder holding it, a folder its own id. The lock is held for the whole search, so
// the node pointers and names stay valid and the helpers read them without locking. With helpers,
// nameMatches can be called from several threads at once and must allow that.
std::vector<FSCILive::Candidate>
FSCILive::candidates(const std::function<bool(std::string_view)>& nameMatches, OperationQueue* helpers,
                     std::size_t helperCount)
{
    return lock.exclusive([&] {
        _lastAccessTime = clock->now();
        // A folder's id is above its parent's, so in id order every parent's path is known before its
        // children's: each path is its parent's and one name.
        std::vector<std::pair<const FolderNode*, std::string>> folders;
        // The finished paths are kept by position and folderIndex leads from an id to that
        // position, so a parent's path is found without climbing the tree.
        folders.reserve(nodesByID.size());
        std::unordered_map<std::uint32_t, std::size_t> folderIndex;
        folderIndex.reserve(nodesByID.size());
        for (const auto& [id, node] : nodesByID) {
            std::optional<std::string> folderPath;
            const auto parent = node.parentID ? folderIndex.find(*node.parentID) : folderIndex.end();
            if (id == rootID)
                folderPath = diskURL;
            else if (parent != folderIndex.end())
                folderPath = appendingPathComponent(folders[parent->second].second, node.name);
            else
                folderPath = _buildPath(id);
            if (!folderPath)
                continue;
            folderIndex.emplace(id, folders.size());
            folders.emplace_back(&node, std::move(*folderPath));
        }
        // The names are tested in runs of folders, each run's finds kept apart and joined in order.
        constexpr std::size_t foldersPerRun = 256;
        // Rounded up so that a last, partly filled run counts: 600 folders make 3 runs, the third
        // covering 512 to 599.
        std::vector<std::vector<Candidate>> foundPerRun((folders.size() + foldersPerRun - 1) / foldersPerRun);
        const auto testRun = [&](std::size_t, std::size_t run) {
            // Each run writes only to its own list, so the runs need no lock among themselves.
            std::vector<Candidate>& found = foundPerRun[run];
            for (std::size_t f = run * foldersPerRun; f < std::min(folders.size(), (run + 1) * foldersPerRun); ++f) {
                const auto& [node, folderPath] = folders[f];
                for (std::size_t i = 0; i < node->fileCount(); ++i) {
                    const std::string_view name = node->fileName(i);
                    if (nameMatches(name))
                        found.push_back({appendingPathComponent(folderPath, name), false, node->id});
                }
                // A child folder's path is made already, as its own.
                for (const std::uint32_t childID : node->childDirs)
                    if (const auto child = folderIndex.find(childID); child != folderIndex.end())
                        if (const auto& [childNode, childPath] = folders[child->second]; nameMatches(childNode->name))
                            found.push_back({childPath, true, childID});
            }
            return true;
        };
        // At most one helper for every four runs: 12 runs allow three, and fewer than four runs
        // allow none.
        if (helpers)
            forEachIndexTogether(*helpers, std::min(helperCount, foundPerRun.size() / 4), foundPerRun.size(), testRun);
        else
            for (std::size_t run = 0; run < foundPerRun.size(); ++run)
                testRun(0, run);
        std::size_t total = 0;
        for (const auto& found : foundPerRun)
            total += found.size();
        std::vector<Candidate> found;
        found.reserve(total);
        // Joined by run number, not by which run finished first, so the order of the results
        // doesn't depend on the threads.
        for (auto& run : foundPerRun)
            found.insert(found.end(), std::make_move_iterator(run.begin()), std::make_move_iterator(run.end()));
        return found;
    });
}

// Raises the score of each folder once per occurrence, so an id given three times adds three.
// Folders evicted since the search are skipped.
void FSCILive::recordHits(const std::vector<std::uint32_t>& folderIDs)
{
    if (folderIDs.empty())
        return;
    const std::uint32_t now = nowSeconds(*clock);
    lock.exclusive([&] {
        // Hits in one folder come one after another: the folder is looked up once for them.
        auto node = nodesByID.end();
        for (const std::uint32_t folderID : folderIDs) {
            // The comparison with end() must come first: after a miss there is no node whose id
            // could be read.
            if (node == nodesByID.end() || node->first != folderID)
                node = nodesByID.find(folderID);
            if (node == nodesByID.end())
                continue;
            ++node->second.hitScore;
            node->second.lastHitSeconds = now;
        }
    });
}

// Removes childless folders, the lowest score first and among equals the one hit longest ago,
// until the total fits or only the root is left. Each round takes leaves alone; a parent emptied
// by one round becomes a leaf for the next, so large cuts work upwards through the tree.
void FSCILive::evictToFit(std::size_t maxBytes)
{
    struct Leaf {
        std::uint32_t id;
        std::uint32_t hitScore;
        std::uint32_t lastHitSeconds;
        std::size_t bytes;
    };
    for (;;) {
        // What the choice needs of the leaves is copied, so the sorting runs without the lock.
        std::size_t excess = 0;
        std::vector<Leaf> leaves;
        lock.exclusive([&] {
            // The excess stays 0 on this return, which ends the outer loop.
            if (_totalBytes <= maxBytes)
                return;
            excess = _totalBytes - maxBytes;
            for (const auto& [id, node] : nodesByID)
                if (id != rootID && node.childDirs.empty())
                    leaves.push_back({id, node.hitScore, node.lastHitSeconds, node.estimatedByteSize()});
        });
        if (excess == 0 || leaves.empty())
            return;
        std::stable_sort(leaves.begin(), leaves.end(), [](const Leaf& a, const Leaf& b) {
            return a.hitScore != b.hitScore ? a.hitScore < b.hitScore : a.lastHitSeconds < b.lastHitSeconds;
        });
        std::size_t taken = 0;
        std::size_t count = 0;
        // Takes leaves until their sizes cover the excess: with 100 to free and leaves of 60, 30
        // and 40, the sums are 60, 90 and 130, so all three go. Their entry bytes come off in
        // addition, and the next round measures the total afresh.
        while (count < leaves.size() && (count == 0 || taken < excess))
            taken += leaves[count++].bytes;
        // The lock was released during the sort, so the choice may be out of date; _removeLeaf
        // checks each id again.
        lock.exclusive([&] {
            for (std::size_t i = 0; i < count; ++i)
                _removeLeaf(leaves[i].id);
        });
    }
}

void FSCILive::_removeLeaf(std::uint32_t id)
{
    const auto node = nodesByID.find(id);
    // A leaf may have gained subfolders or disappeared since it was chosen, and then it is left
    // alone.
    if (id == rootID || node == nodesByID.end() || !node->second.childDirs.empty())
        return;
    _removeSubtree(id);
}

// Removes a folder with everything below it and takes its bytes off the total. With unlink its id
// is also erased from the parent's list; without it the caller must discard or replace that list,
// as the ids in it no longer exist. The root is never removed.
void FSCILive::_removeSubtree(std::uint32_t id, bool unlink)
{
    const auto node = nodesByID.find(id);
    if (id == rootID || node == nodesByID.end())
        return;
    FolderNode& folder = node->second;
    // The children's entries go with this folder's list.
    for (const std::uint32_t childID : folder.childDirs)
        _removeSubtree(childID, false);
    _totalBytes -= folder.estimatedByteSize();
    if (!unlink) {
        _totalBytes -= folder.entryByteSize();
    } else if (folder.parentID) {
        if (const auto parent = nodesByID.find(*folder.parentID); parent != nodesByID.end()) {
            auto& siblings = parent->second.childDirs;
            // The search compares the names of the siblings, this folder included, so the folder
            // must still be in the table.
            const std::size_t place = _childPlace(parent->second, folder.name);
            if (place < siblings.size() && siblings[place] == id) {
                siblings.erase(siblings.begin() + static_cast<std::ptrdiff_t>(place));
                _totalBytes -= folder.entryByteSize();
            }
        }
    }
    // Erased last: folder refers into this node, and its name and parent are needed up to here.
    nodesByID.erase(node);
}

} // namespace tarnivo
