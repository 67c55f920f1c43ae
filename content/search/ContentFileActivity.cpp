#include "content/search/ContentFileActivity.h"

#include "content/search/ContentMatcher.h"
#include "core/MainQueue.h"
#include "platform/fs/PathText.h"
#include "protocol/PerSearch.h"
#include "protocol/SearchDataSourceDelegate.h"

namespace tarnivo {

std::shared_ptr<ContentFileActivity> ContentFileActivity::forSearch(const SearchDataSourceDelegate* feedback,
                                                                    std::shared_ptr<ActivityController> controller)
{
    const auto make = [&] {
        return std::make_shared<ContentFileActivity>(ContentSearchCancellation::forSearch(feedback),
                                                     std::move(controller));
    };
    if (!feedback)
        return make();
    static PerSearch<ContentFileActivity> bySearch;
    return bySearch.get(feedback, make);
}

ContentFileActivity::ContentFileActivity(std::shared_ptr<ContentSearchCancellation> cancellation,
                                         std::shared_ptr<ActivityController> controller)
    : cancellation(std::move(cancellation)),
      item(ActivityItem::create(std::nullopt, "Content Searching", "Searched", "Searching",
                                ActivityItem::Image::search, false, {}, std::move(controller))),
      itemFiles(LatestReport<std::string>::readingInterval,
                [item = item, weak = std::weak_ptr(this->cancellation)](const std::string& path) {
                    item->setCurrentItemTarget(std::filesystem::path(path));
                    item->setCurrentItemPercentage(0.0f);
                    item->save();
                    if (const auto cancellation = weak.lock())
                        cancellation->setShownFile(path);
                })
{
    MainQueue::post([item = item, weak = std::weak_ptr(this->cancellation)] {
        item->setCancelFunc([weak](ActivityItem& cancelled) {
            const auto cancellation = weak.lock();
            if (const auto& target = cancelled.currentItemTarget(); cancellation && target)
                cancellation->skipFile(target->string());
        });
    });
}

ContentFileActivity::~ContentFileActivity()
{
    MainQueue::post([item = item] { item->remove(); });
}

std::uint64_t ContentFileActivity::show(const std::string& path, SearchDataSourceDelegate* feedback)
{
    // The status line hears of the file under the same lock, so its latest report and the item's
    // latest file are the same one. Every thread of a search passes here for every file: the copies
    // are made before the lock.
    const std::string name = feedback ? lastPathComponent(path) : std::string();
    std::string shownPath = path;
    return showings.access([&](std::uint64_t& count) {
        current = ++count;
        if (feedback)
            feedback->searchingInsideFile(name, true, 0);
        itemFiles.report(std::move(shownPath));
        return count;
    });
}

void ContentFileActivity::progress(std::uint64_t showing, const std::string& path, SearchDataSourceDelegate* feedback,
                                   float percentage)
{
    // Nothing new at 0 %: the show said so. Once the file shown has ended, the next file to report
    // progress is shown, so that a long read among short ones is named and can be skipped.
    const auto shownNow = current.load();
    if (percentage <= 0 || (shownNow != showing && shownNow != 0))
        return;
    showings.access([&](std::uint64_t&) {
        if (current.load() == 0) {
            current = showing;
            itemFiles.report(path);
        } else if (current.load() != showing) {
            return;
        }
        if (feedback)
            feedback->searchingInsideFile(lastPathComponent(path), true, percentage);
    });
}

void ContentFileActivity::end(std::uint64_t showing, const std::string& path, SearchDataSourceDelegate* feedback)
{
    if (current.load() != showing)
        return;
    const std::string name = feedback ? lastPathComponent(path) : std::string();
    showings.access([&](std::uint64_t&) {
        if (current.load() != showing)
            return;
        current = 0;
        if (feedback)
            feedback->searchingInsideFile(name, false, 100);
    });
}

} // namespace tarnivo
