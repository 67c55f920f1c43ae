#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "core/Clock.h"
#include "platform/recents/RecentDocuments.h"

namespace tarnivo {

// When the desktop last saw a file used, from its list of recently used files (recently-used.xbel, kept
// by every desktop application and by RecentDocuments): the latest of the entry's visit and modification
// times. The list is read again whenever it changed since the last look. Any thread.
class RecentlyUsedFiles {
  public:
    // The desktop's list (RecentDocuments::listFile) unless another is given.
    explicit RecentlyUsedFiles(std::filesystem::path list = RecentDocuments::listFile().value_or(""));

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
