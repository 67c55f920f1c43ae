#include "search/fs/FSCILive.h"

#include "platform/fs/PathText.h"

#include <algorithm>
#include <limits>
#include <set>

namespace tarnivo {

FSCILive::FSCILive(std::string diskURL, std::string diskKey, std::shared_ptr<const Clock> clock)
    : diskURL(withoutTrailingSlashes(diskURL)), diskKey(std::move(diskKey)),
      clock(std::move(clock)), _lastAccessTime(this->clock->now())
{
    FolderNode root(rootID, std::nullopt, {}, admissionCredit, nowSeconds(*this->clock));
    _totalBytes = root.estimatedByteSize();
    nodesByID.emplace(rootID, std::move(root));
}

std::uint32_t FSCILive::nowSeconds(const Clock& clock)
{
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(clock.now().time_since_epoch()).count();
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(seconds));
}

bool FSCILive::needsUpdates() const
{
    return lock.exclusive([&] {
        if (updating)
            return false;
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
        _listedChildren.clear();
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
        return nodesByID.at(*id);
    });
}

std::optional<std::vector<std::string>> FSCILive::relativeComponents(std::string_view path) const
{
    if (!pathIsInside(diskURL, path))
        return std::nullopt;
    std::vector<std::string> components;
    for (const std::string_view piece : pathComponents(path.substr(diskURL == "/" ? 0 : diskURL.size())))
        components.emplace_back(piece);
    return components;
}

std::optional<std::uint32_t> FSCILive::_existingNodeID(std::string_view path) const
{
    const auto components = relativeComponents(path);
    if (!components)
        return std::nullopt;
    std::uint32_t current = rootID;
    for (const std::string& name : *components) {
        const FolderNode& node = nodesByID.at(current);
        const auto child = node.childDirs.find(name);
        if (child == node.childDirs.end())
            return std::nullopt;
        current = child->second;
    }
    return current;
}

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
    if (parent != nodesByID.end())
        if (const auto child = parent->second.childDirs.find(name); child != parent->second.childDirs.end())
            return child->second;
    if (nextID == std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    const std::uint32_t id = nextID++;
    FolderNode node(id, parentID, std::string(name), admissionCredit, nowSeconds(*clock));
    _totalBytes += node.estimatedByteSize();
    nodesByID.emplace(id, std::move(node));
    if (parent != nodesByID.end()) {
        parent->second.childDirs.emplace(std::string(name), id);
        _totalBytes += name.size() + FolderNode::entryBytes;
    }
    return id;
}

void FSCILive::addDirectoryContents(const std::string& currentPath,
                                    const std::vector<std::string_view>& fileNames,
                                    const std::vector<std::string_view>& subdirectoryNames)
{
    lock.exclusive([&] {
        _lastAccessTime = clock->now();
        std::optional<std::uint32_t> id;
        if (const auto listed = _listedChildren.find(currentPath); listed != _listedChildren.end()) {
            if (nodesByID.contains(listed->second))
                id = listed->second;
            _listedChildren.erase(listed);
        }
        if (!id)
            id = _madeNodeID(currentPath);
        if (!id)
            return;
        FolderNode& node = nodesByID.at(*id);
        _totalBytes -= node.removeFileNames();
        std::size_t nameBytes = 0;
        for (const std::string_view name : fileNames)
            nameBytes += name.size();
        node.fileNameBytes.reserve(nameBytes);
        node.fileNameOffsets.reserve(fileNames.size());
        for (const std::string_view name : fileNames)
            _totalBytes += node.appendFileName(name);

        // Child folders that were not listed this time are gone from the disk.
        if (!node.childDirs.empty()) {
            const std::set<std::string_view> listed(subdirectoryNames.begin(), subdirectoryNames.end());
            std::vector<std::uint32_t> gone;
            for (const auto& [name, childID] : node.childDirs)
                if (!listed.contains(name))
                    gone.push_back(childID);
            for (const std::uint32_t childID : gone)
                _removeSubtree(childID);
        }
        const std::string prefix = currentPath == "/" ? currentPath : currentPath + "/";
        for (const std::string_view name : subdirectoryNames) {
            const auto child = _ensureChildNode(*id, name);
            if (!child)
                break;
            if (updating)
                _listedChildren.insert_or_assign(prefix + std::string(name), *child);
        }
    });
}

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
    if (names.empty())
        return diskURL;
    std::string path = diskURL == "/" ? std::string() : diskURL;
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        path += '/';
        path += **name;
    }
    return path;
}

std::vector<FSCILive::Candidate>
FSCILive::candidates(const std::function<bool(std::string_view)>& nameMatches)
{
    return lock.exclusive([&] {
        _lastAccessTime = clock->now();
        std::vector<Candidate> found;
        // A folder's id is above its parent's, so in id order every parent's path is known before its
        // children's: each path is its parent's and one name, kept only for folders with subfolders.
        std::unordered_map<std::uint32_t, std::string> parentPaths;
        for (const auto& [id, node] : nodesByID) {
            std::optional<std::string> folderPath;
            const auto parentPath = node.parentID ? parentPaths.find(*node.parentID) : parentPaths.end();
            if (id == rootID)
                folderPath = diskURL;
            else if (parentPath != parentPaths.end())
                folderPath = (parentPath->second == "/" ? std::string() : parentPath->second) + '/' + node.name;
            else
                folderPath = _buildPath(id);
            if (!folderPath)
                continue;
            const std::string prefix = *folderPath == "/" ? std::string() : *folderPath;
            for (std::size_t i = 0; i < node.fileCount(); ++i) {
                const std::string_view name = node.fileName(i);
                if (nameMatches(name))
                    found.push_back({prefix + '/' + std::string(name), false, id});
            }
            for (const auto& [name, childID] : node.childDirs)
                if (nameMatches(name))
                    found.push_back({prefix + '/' + name, true, childID});
            if (!node.childDirs.empty())
                parentPaths.emplace(id, std::move(*folderPath));
        }
        return found;
    });
}

void FSCILive::recordHit(std::uint32_t folderID)
{
    lock.exclusive([&] {
        const auto node = nodesByID.find(folderID);
        if (node == nodesByID.end())
            return;
        ++node->second.hitScore;
        node->second.lastHitSeconds = nowSeconds(*clock);
    });
}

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
        while (count < leaves.size() && (count == 0 || taken < excess))
            taken += leaves[count++].bytes;
        lock.exclusive([&] {
            for (std::size_t i = 0; i < count; ++i)
                _removeLeaf(leaves[i].id);
        });
    }
}

void FSCILive::_removeLeaf(std::uint32_t id)
{
    const auto node = nodesByID.find(id);
    if (id == rootID || node == nodesByID.end() || !node->second.childDirs.empty())
        return;
    _removeSubtree(id);
}

void FSCILive::_removeSubtree(std::uint32_t id)
{
    const auto node = nodesByID.find(id);
    if (id == rootID || node == nodesByID.end())
        return;
    std::vector<std::uint32_t> children;
    for (const auto& [name, childID] : node->second.childDirs)
        children.push_back(childID);
    for (const std::uint32_t childID : children)
        _removeSubtree(childID);
    FolderNode& folder = node->second;
    _totalBytes -= folder.estimatedByteSize();
    if (folder.parentID)
        if (const auto parent = nodesByID.find(*folder.parentID); parent != nodesByID.end())
            if (parent->second.childDirs.erase(folder.name) > 0)
                _totalBytes -= folder.name.size() + FolderNode::entryBytes;
    nodesByID.erase(node);
}

} // namespace tarnivo
