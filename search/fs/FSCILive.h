#pragma once

#include "core/Clock.h"
#include "core/Lock.h"
#include "search/fs/FolderNode.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnivo {

class OperationQueue;

// The in-memory folder tree and file names of one volume, filled by crawls and read by word searches.
// Every member is safe to call from any thread; the tree is guarded by one lock.
class FSCILive {
  public:
    // One cached entry offered to a search.
    struct Candidate {
        std::string path;
        bool isDirectory = false;
        std::uint32_t folderID = 0; // the holding folder for a file, the folder itself for a folder
    };

    // The names of one listed folder, packed the way the cache keeps them, so that recording them
    // copies and allocates nothing while the cache is locked. A crawl thread lists every folder into
    // one of these: cleared, it keeps its room.
    class FolderContents {
      public:
        void addFile(std::string_view name);
        void addFolder(std::string_view name);
        std::size_t folderCount() const { return folderNameEnds.size(); }
        void clear();

      private:
        friend class FSCILive;
        std::vector<std::uint8_t> fileNameBytes;
        std::vector<std::uint32_t> fileNameOffsets;
        std::string folderNames;
        std::vector<std::size_t> folderNameEnds;
    };

    static constexpr std::uint32_t admissionCredit = 4;
    static constexpr std::uint32_t rootID = 0;
    static constexpr double updateInterval = 60; // seconds between two updates by crawls

    // `diskURL` is the volume's path ("/" or a mount point); every cached path starts with it.
    FSCILive(std::string diskURL, std::string diskKey, std::shared_ptr<const Clock> clock = Clock::shared());
    FSCILive(const FSCILive&) = delete;
    FSCILive& operator=(const FSCILive&) = delete;

    const std::string diskURL;
    const std::string diskKey;

    // False while a crawl updates the cache; otherwise true unless an update completed within the
    // last minute.
    bool needsUpdates() const;
    void beginUpdates();
    void finaliseUpdate(bool wasCanceled);

    // Records one listed folder, creating the folders on the way to it. Its file and child folder
    // names replace the ones recorded before; child folders that are gone leave with their subtrees.
    // A path outside the volume records nothing.
    void addDirectoryContents(const std::string& currentPath, const std::vector<std::string_view>& fileNames,
                              const std::vector<std::string_view>& subdirectoryNames);
    // The same for a crawl: `knownID` is the id that recording the folder's parent gave it, which
    // spares the walk down from the volume's root while that folder is still cached. Answers the ids
    // of the child folders in the order they were added (fewer once the cache has no id left; none
    // when nothing was recorded).
    std::vector<std::uint32_t> recordListing(const std::string& currentPath, std::optional<std::uint32_t> knownID,
                                             const FolderContents& contents);
    // Every cached file, then every child folder, of every folder in id order whose name passes. With
    // `helpers`, up to `helperCount` of its operations test names too, so `nameMatches` may then be
    // called on several threads at once.
    std::vector<Candidate> candidates(const std::function<bool(std::string_view name)>& nameMatches,
                                      OperationQueue* helpers = nullptr, std::size_t helperCount = 0);
    // One hit for each id in the list (an id may come more than once).
    void recordHits(const std::vector<std::uint32_t>& folderIDs);
    // Drops the least useful leaf folders until the estimate is within `maxBytes`.
    void evictToFit(std::size_t maxBytes);
    Clock::Date lastAccess() const;

    // The running memory estimate: the sum of every folder's estimatedByteSize() and entryByteSize()
    // (the root's only the former).
    std::size_t totalBytes() const;
    std::size_t folderCount() const;
    // A copy of the folder at `path`, for inspection.
    std::optional<FolderNode> folder(const std::string& path) const;

    // The names of `path` below the volume's path: empty for the volume itself, none for a path that is
    // not on this volume.
    std::optional<std::vector<std::string>> relativeComponents(std::string_view path) const;
    // Whole seconds since 1970, kept in 32 bits.
    static std::uint32_t nowSeconds(const Clock& clock);

  private:
    // Callers of the members starting with an underscore hold `lock`.
    // The id of the folder at `path`; none when it is not in the cache (or not on this volume).
    std::optional<std::uint32_t> _existingNodeID(std::string_view path) const;
    // Likewise, making the missing folders on the way.
    std::optional<std::uint32_t> _madeNodeID(std::string_view path);
    // The child folder of that name, and where in the parent's list it is or would be.
    std::optional<std::uint32_t> _childNode(const FolderNode& parent, std::string_view name) const;
    std::size_t _childPlace(const FolderNode& parent, std::string_view name) const;
    // None once every folder id has been used: the cache then takes no new folders.
    std::optional<std::uint32_t> _ensureChildNode(std::uint32_t parentID, std::string_view name);
    // A new folder in the cache, not yet in its parent's list; none as above.
    std::optional<std::uint32_t> _newNode(std::uint32_t parentID, std::string_view name);
    std::optional<std::string> _buildPath(std::uint32_t id) const;
    void _removeLeaf(std::uint32_t id);
    // Removes a folder and everything below it with their shares of the estimate, and its entry in
    // its parent's list unless `unlink` is false (the caller drops or replaces that list).
    void _removeSubtree(std::uint32_t id, bool unlink = true);

    const std::shared_ptr<const Clock> clock;
    Lock lock;
    std::uint32_t nextID = 1;
    std::map<std::uint32_t, FolderNode> nodesByID;
    std::size_t _totalBytes = 0;
    bool updating = false;
    std::optional<Clock::Date> lastCompletedUpdate;
    Clock::Date _lastAccessTime;
};

} // namespace tarnivo
