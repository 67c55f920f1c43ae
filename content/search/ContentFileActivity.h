#pragma once

#include "core/ActivityController.h"
#include "core/ActivityItem.h"
#include "core/LatestReport.h"
#include "core/Locked.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace tarnivo {

class ActivityController;
class ContentSearchCancellation;
class SearchDataSourceDelegate;

// The Activity window's item "Content Searching": the file being read is its current target, and its
// cancel skips the file it shows. The command copies that judge the results of one search share one
// item; it goes away with the last of them.
class ContentFileActivity {
  public:
    // The item of the search that reports to `feedback`; without one, an item of its own.
    static std::shared_ptr<ContentFileActivity>
    forSearch(const SearchDataSourceDelegate* feedback,
              std::shared_ptr<ActivityController> controller = ActivityController::shared());
    // `cancellation`: the skips of the search whose file this item shows, which its cancel adds to.
    ContentFileActivity(std::shared_ptr<ContentSearchCancellation> cancellation,
                        std::shared_ptr<ActivityController> controller);
    ~ContentFileActivity();
    ContentFileActivity(const ContentFileActivity&) = delete;
    ContentFileActivity& operator=(const ContentFileActivity&) = delete;

    // Any thread: `path` is being read for the search that reports to `feedback` (may be null). It
    // becomes the file shown, by the item and by the search's status line alike: the latest of the
    // files begun when they next hear. The answer names this showing for the calls below.
    std::uint64_t show(const std::string& path, SearchDataSourceDelegate* feedback);
    // Any thread: a file's progress and end reach the status line only while it is the file shown, so
    // that the line and the item show one file, and the skip of either reaches it; a file that reports
    // progress while none is shown becomes the file shown.
    void progress(std::uint64_t showing, const std::string& path, SearchDataSourceDelegate* feedback, float percentage);
    void end(std::uint64_t showing, const std::string& path, SearchDataSourceDelegate* feedback);
    const std::shared_ptr<ActivityItem>& activityItem() const { return item; }

  private:
    const std::shared_ptr<ContentSearchCancellation> cancellation; // the search's
    const std::shared_ptr<ActivityItem> item;
    Locked<std::uint64_t> showings;
    // The showing of the file shown now, 0 for none: the others' progress and ends pass by without the lock.
    std::atomic<std::uint64_t> current{0};
    // The files shown, on their way to the item.
    LatestReport<std::string> itemFiles;
};

} // namespace tarnivo
