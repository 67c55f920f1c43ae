/*
 * Keeps the process-wide thumbnail loader behind a mutex, starting with one that answers each
 * request with no thumbnail.
 */
#include "results/ThumbnailLoading.h"

#include <cmath>
#include <mutex>

namespace tarnivo {

namespace {

class NoThumbnails final : public ThumbnailLoading {
  public:
    TokenRef load(const std::string&, std::int64_t, double, double, Deliver, std::function<void()> noThumbnail) override
    {
        if (noThumbnail)
            noThumbnail();
        return nullptr;
    }
    void cancel(const TokenRef&) override {}
};

std::mutex installedMutex;
std::shared_ptr<ThumbnailLoading>& installed()
{
    static std::shared_ptr<ThumbnailLoading> loader = std::make_shared<NoThumbnails>();
    return loader;
}

} // namespace

// 16.25 points at scale 2 make 32.5 and give 33.
std::int64_t ThumbnailLoading::pixelSize(double pointSize, double scale)
{
    return static_cast<std::int64_t>(std::llround(pointSize * scale));
}

std::shared_ptr<ThumbnailLoading> ThumbnailLoading::shared()
{
    std::lock_guard lock(installedMutex);
    return installed();
}

// A null `loader` puts the thumbnail-less one back, so shared() has a loader to return; whoever
// still holds the earlier loader keeps it alive.
void ThumbnailLoading::install(std::shared_ptr<ThumbnailLoading> loader)
{
    std::lock_guard lock(installedMutex);
    installed() = loader ? std::move(loader) : std::make_shared<NoThumbnails>();
}

} // namespace tarnivo
