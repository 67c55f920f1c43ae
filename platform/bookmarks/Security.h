#pragma once

#include "core/DefaultsStore.h"
#include "platform/fs/PathProfile.h"

#include <string>
#include <vector>

namespace tarnivo {

// The folders the user granted by choosing them (folder chooser, drops), kept as bookmarks under
// "securityBookmarks" so the grant outlives the process. A folder is bookmarked only when no bookmarked
// folder holds it already, judged by whole path components. Starting access to a place checks that
// the process may read and search it. Main thread only.
class Security {
  public:
    // Process-wide: the access the user granted is the process's, whatever window asked.
    static Security& shared();
    explicit Security(DefaultsStore& store, PathProfile profile = PathProfile::linuxProfile());

    // At launch: with Shift held every bookmark is forgotten first; then the stored ones load (stale
    // ones leave the store) and access to "/" starts when a bookmark holds it.
    void startup(bool shiftKeyDown);
    void addScopedURLsSuppliedByOpenPanel(const std::vector<std::string>& paths);

    const std::vector<std::string>& bookmarkedLocations() const { return bookmarked; }
    const std::vector<std::string>& currentlyScoped() const { return scoped; }

    // The bookmarked folders that hold `path`: equal ones first, then every holder (equal ones again),
    // then the same for their boot-volume forms when the profile names a boot volume.
    static std::vector<std::string> searchURLs(const std::vector<std::string>& bookmarked, const std::string& path,
                                               const PathProfile& profile);
    bool startAccessKnownLocation(const std::string& path);

    static constexpr const char* defaultsKey = "securityBookmarks";

  private:
    // Resolved path to bookmark bytes, in stored order.
    std::vector<std::pair<std::string, DefaultsData>> loadBookmarksDictionary();
    void saveBookmark(const std::string& path);

    DefaultsStore& store;
    PathProfile profile;
    std::vector<std::string> bookmarked;
    std::vector<std::string> scoped;
};

} // namespace tarnivo
