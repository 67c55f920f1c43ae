#include "content/search/ContentFileActivity.h"

#include "content/search/ContentMatcher.h"
#include "core/MainQueue.h"
#include "platform/fs/PathText.h"
#include "protocol/SearchDataSourceDelegate.h"

#include <map>
#include <mutex>

namespace tarnivo {

std::shared_ptr<ContentFileActivity> ContentFileActivity::forSearch(const SearchDataSourceDelegate* feedback,
                                                                    std::shared_ptr<ActivityController> controller)
{
    if (!feedback)
        return std::make_shared<ContentFileActivity>(nullptr, std::move(controller));
    // A search's delegate outlives the command copies that judge its results, so an entry whose item
    // is gone belongs to a search that has ended.
    static std::mutex lock;
    static std::map<const SearchDataSourceDelegate*, std::weak_ptr<ContentFileActivity>> bySearch;
    std::lock_guard guard(lock);
    std::erase_if(bySearch, [](const auto& entry) { return entry.second.expired(); });
    auto& slot = bySearch[feedback];
    auto activity = slot.lock();
    if (!activity) {
        activity = std::make_shared<ContentFileActivity>(feedback, std::move(controller));
        slot = activity;
    }
    return activity;
}

ContentFileActivity::ContentFileActivity(const SearchDataSourceDelegate* search,
                                         std::shared_ptr<ActivityController> controller)
    : search(search), item(ActivityItem::create(std::nullopt, "Content Searching", "Searched", "Searching", ActivityItem::Image::search,
                                false, {}, std::move(controller)))
{
    MainQueue::post([item = item] {
        item->setCancelFunc([](ActivityItem& cancelled) {
            if (const auto& target = cancelled.currentItemTarget())
                ContentSearchCancellation::shared().skipFile(target->string());
        });
    });
}

ContentFileActivity::~ContentFileActivity()
{
    MainQueue::post([item = item, search = search] {
        item->remove();
        if (search)
            ContentSearchCancellation::shared().forgetShownFile(search);
    });
}

std::uint64_t ContentFileActivity::show(const std::string& path, SearchDataSourceDelegate* feedback)
{
    // The status line hears of the file under the same lock, so its latest report and the item's
    // latest file are the same one. Every thread of a search passes here for every file: the copies
    // are made before the lock.
    std::uint64_t showing = 0;
    const std::string name = feedback ? lastPathComponent(path) : std::string();
    std::optional<std::string> waiting = path;
    const bool queued = shown->files.access([&](Files& files) {
        showing = ++files.showings;
        shown->current = showing;
        if (feedback)
            feedback->searchingInsideFile(name, true, 0);
        files.waiting.swap(waiting);
        return waiting.has_value();
    });
    if (!queued)
        MainQueue::post([item = item, shown = shown, search = search] {
            auto path = shown->files.access([](Files& files) { return std::exchange(files.waiting, std::nullopt); });
            if (!path)
                return;
            item->setCurrentItemTarget(std::filesystem::path(*path));
            item->setCurrentItemPercentage(0.0f);
            item->save();
            if (search)
                ContentSearchCancellation::shared().setShownFile(search, *path);
        });
    return showing;
}

void ContentFileActivity::progress(std::uint64_t showing, const std::string& path, SearchDataSourceDelegate* feedback,
                                   float percentage)
{
    // Nothing new at 0 %: the show said so.
    if (!feedback || percentage <= 0 || shown->current.load() != showing)
        return;
    shown->files.access([&](Files&) {
        if (shown->current.load() == showing)
            feedback->searchingInsideFile(lastPathComponent(path), true, percentage);
    });
}

void ContentFileActivity::end(std::uint64_t showing, const std::string& path, SearchDataSourceDelegate* feedback)
{
    if (shown->current.load() != showing)
        return;
    const std::string name = feedback ? lastPathComponent(path) : std::string();
    shown->files.access([&](Files&) {
        if (shown->current.load() != showing)
            return;
        shown->current = 0;
        if (feedback)
            feedback->searchingInsideFile(name, false, 100);
    });
}

} // namespace tarnivo
