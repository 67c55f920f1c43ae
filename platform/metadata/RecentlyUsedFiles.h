#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "core/Clock.h"

namespace tarnivo {

// When the desktop last saw a file used, from its list of recently used files (recently-used.xbel, kept
// by every desktop application): the latest of the entry's visit and modification times. The list is
// read again whenever it changed since the last look. Any thread.
class RecentlyUsedFiles {
  public:
    // $XDG_DATA_HOME/recently-used.xbel unless another list is given.
    explicit RecentlyUsedFiles(std::filesystem::path list = standardList());
    static std::filesystem::path standardList();

    // None for a file the list does not hold, and for every file while the list is missing or unreadable.
    std::optional<Clock::Date> lastUsedDate(const std::filesystem::path& file);

  private:
    void reloadIfChanged();

    const std::filesystem::path list;
    std::mutex mutex;
    std::optional<std::filesystem::file_time_type> loadedVersion;
    std::map<std::string, Clock::Date> dates; // by path
};

} // namespace tarnivo
