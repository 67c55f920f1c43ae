#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "caches/SQLite.h"
#include "core/Clock.h"

namespace tarnivo {

// What the file browser windows remember: per folder, how its window was last left, and which
// windows were open at quit. One SQLite field store, "Browsing Metadata v2.sql" in the caches
// folder, opened around each use. Main thread.
class BrowsingState {
  public:
    static constexpr const char* fileName = "Browsing Metadata v2.sql";
    static constexpr const char* olderFileName = "Browsing Metadata.sql";
    static constexpr int purgeDays = 90;
    static DBFamily folderFamily() { return DBFamily{"fileSystemMetaData"}; }

    struct FolderState {
        std::optional<DBRect> windowPosition;
        std::optional<std::string> firstVisibleRowName;
        std::optional<std::string> lastSelectedRowName;
        std::map<std::string, double> columnWidths; // by column identifier
        std::vector<std::string> expandedItems;     // full paths, in row order
        bool operator==(const FolderState&) const = default;
    };

    // The store in `cachesFolder` (the application's when absent), dated by `clock`.
    explicit BrowsingState(std::optional<std::filesystem::path> cachesFolder = std::nullopt,
                           std::shared_ptr<const Clock> clock = Clock::shared());

    // The open store, or none when the folder or the file can't be had. The first opening of this
    // object purges the folder fields not written for 90 days; the older file is deleted unread.
    std::unique_ptr<SQLite> metadata();

    // The volume's disk key, ":" and the target's path without a trailing slash.
    static std::string folderStateKey(const std::string& targetPath);

    // What is stored for the folder; absent fields stay absent. Widths only of the given columns.
    std::optional<FolderState> restoreFolderState(const std::string& key, const std::vector<std::string>& columns);
    // Writes every field that has a value (an absent one keeps its earlier value); the expanded paths
    // are always written, an empty list too.
    void saveFolderState(const std::string& key, const FolderState& state);

    // At quit: the targets of the open browser windows, in their order. At launch: the stored list.
    void saveOpenWindowPaths(const std::vector<std::string>& paths);
    std::vector<std::string> openWindowPaths();

  private:
    std::optional<std::filesystem::path> folder;
    std::shared_ptr<const Clock> clock;
    bool purgeOldDone = false;
};

} // namespace tarnivo
