/*
 * Keeps small icons in a bounded least-recently-used store: a hash map finds the entry, a list of
 * extensions holds the order of use, and each map entry keeps its iterator into that list. Both
 * change together under the cache's own mutex. A second, file-wide mutex guards the process-wide
 * instance.
 */
#include "results/UINodeIconCache.h"

namespace tarnivo {

namespace {

class NoIconSource final : public IconSource {
  public:
    ImageRef iconForFileType(const std::string&) override { return nullptr; }
    ImageRef iconForFile(const std::string&) override { return nullptr; }
    ImageRef symbolImage(const std::string&, const std::string&) override { return nullptr; }
    ImageRef folderImage() override { return nullptr; }
    ImageRef sized(const ImageRef& image, double) override { return image; }
    ImageRef redrawn(const ImageRef& image, double) override { return image; }
};

std::mutex sharedMutex;
std::shared_ptr<UINodeIconCache>& sharedCache()
{
    static std::shared_ptr<UINodeIconCache> cache;
    return cache;
}

} // namespace

UINodeIconCache::UINodeIconCache(std::shared_ptr<IconSource> source)
    : UINodeIconCache(source, source->folderImage())
{
}

// The images are declared before iconSource and so initialised first, while `source` has not been
// moved from yet.
UINodeIconCache::UINodeIconCache(std::shared_ptr<IconSource> source, ImageRef folder)
    : folderIconFullSize(folder ? source->sized(folder, 256) : nullptr),
      folderIconSmall(folder ? source->redrawn(source->folderImage(), 16) : nullptr),
      iconSource(std::move(source))
{
}

std::shared_ptr<UINodeIconCache> UINodeIconCache::shared()
{
    std::lock_guard lock(sharedMutex);
    if (!sharedCache())
        sharedCache() = std::make_shared<UINodeIconCache>(std::make_shared<NoIconSource>());
    return sharedCache();
}

void UINodeIconCache::install(std::shared_ptr<IconSource> source)
{
    // Made before the lock is taken, so preparing the folder images does not hold up callers of
    // shared().
    auto cache = std::make_shared<UINodeIconCache>(std::move(source));
    std::lock_guard lock(sharedMutex);
    sharedCache() = std::move(cache);
}

void UINodeIconCache::store(const ImageRef& icon, const std::string& forExtension)
{
    if (forExtension.empty() || forExtension == "app" || !icon)
        return;
    std::lock_guard lock(mutex);
    if (auto found = cache.find(forExtension); found != cache.end()) {
        found->second.first = icon;
        // Splicing moves the list node itself, so the iterator kept in the map stays valid.
        recency.splice(recency.begin(), recency, found->second.second);
        return;
    }
    recency.push_front(forExtension);
    cache.emplace(forExtension, std::pair{icon, recency.begin()});
    if (cache.size() > countLimit) {
        // The 257th extension pushes out the one at the back; the map entry goes first, as its key
        // is read from the list.
        cache.erase(recency.back());
        recency.pop_back();
    }
}

ImageRef UINodeIconCache::cached(const std::string& extension)
{
    std::lock_guard lock(mutex);
    auto found = cache.find(extension);
    if (found == cache.end())
        return nullptr;
    // A hit changes the order too, so even a lookup needs the lock.
    recency.splice(recency.begin(), recency, found->second.second);
    return found->second.first;
}

} // namespace tarnivo
