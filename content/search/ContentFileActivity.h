#pragma once

#include "core/ActivityItem.h"
#include "core/Locked.h"

#include <memory>
#include <optional>
#include <string>

namespace tarnivo {

class ActivityController;
class SearchDataSourceDelegate;

// The Activity window's item "Content Searching": the file being read is its current target, and its
// cancel skips the file it shows. The command copies that judge the results of one search share one
// item; it goes away with the last of them.
class ContentFileActivity {
  public:
    // The item of the search that reports to `feedback`; without one, an item of its own.
    static std::shared_ptr<ContentFileActivity> forSearch(const SearchDataSourceDelegate* feedback,
                                                          std::shared_ptr<ActivityController> controller = nullptr);
    explicit ContentFileActivity(std::shared_ptr<ActivityController> controller);
    ~ContentFileActivity();
    ContentFileActivity(const ContentFileActivity&) = delete;
    ContentFileActivity& operator=(const ContentFileActivity&) = delete;

    // Any thread. Files begun between two turns of the main queue show as the latest of them.
    void show(const std::string& path);
    const std::shared_ptr<ActivityItem>& activityItem() const { return item; }

  private:
    struct Shown {
        Locked<std::optional<std::string>> waiting; // a file not yet shown
    };
    const std::shared_ptr<ActivityItem> item;
    const std::shared_ptr<Shown> shown = std::make_shared<Shown>();
};

} // namespace tarnivo
