#pragma once

#include "inspector/ThumbnailGenerating.h"
#include "results/ThumbnailLoading.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace tarnivo {

// Turns thumbnail requests into generations, at most `maxConcurrent` at a time with the newest
// waiting request first, and keeps finished thumbnails in a memory cache keyed on path, date and
// pixel size. Everything but the generations runs on the main thread.
class ThumbnailLoader final : public ThumbnailLoading, public std::enable_shared_from_this<ThumbnailLoader> {
  public:
    static constexpr std::int64_t cacheCostLimit = 104'857'600;

    class LoaderToken final : public Token {
      public:
        std::string url;
        std::string cacheKey;
        double pointSize = 0;
        double scale = 0;
        Deliver deliver;
        std::function<void()> noThumbnail;
        ThumbnailGenerating::Handle handle;
    };

    static std::shared_ptr<ThumbnailLoader> make(std::shared_ptr<ThumbnailGenerating> generator, int maxConcurrent = 4);

    TokenRef load(const std::string& path, std::int64_t modificationDate, double pointSize, double scale,
                  Deliver deliver, std::function<void()> noThumbnail) override;
    void cancel(const TokenRef& token) override;

    static std::string cacheKey(const std::string& path, std::int64_t modificationDate, std::int64_t pixels);

    std::size_t waitingCount() const { return waiting.size(); }
    std::size_t runningCount() const { return running.size(); }
    std::int64_t cacheCost() const { return totalCost; }

  private:
    ThumbnailLoader(std::shared_ptr<ThumbnailGenerating> generator, int maxConcurrent)
        : generator(std::move(generator)), maxConcurrent(maxConcurrent)
    {
    }
    void startWaiting();
    void finished(const std::shared_ptr<LoaderToken>& token, const ImageRef& image);
    ImageRef cached(const std::string& key);
    void store(const std::string& key, const ImageRef& image, std::int64_t cost);

    const std::shared_ptr<ThumbnailGenerating> generator;
    const int maxConcurrent;
    std::vector<std::shared_ptr<LoaderToken>> waiting; // oldest first
    std::vector<std::shared_ptr<LoaderToken>> running;

    struct Entry {
        ImageRef image;
        std::int64_t cost;
        std::list<std::string>::iterator recency;
    };
    std::unordered_map<std::string, Entry> cache;
    std::list<std::string> recency; // most recently used first; the last goes first over the limit
    std::int64_t totalCost = 0;
};

} // namespace tarnivo
