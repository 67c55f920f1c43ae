#include "search/browse/LiveDirectoryWatcher.h"

namespace tarnivo {

void LiveDirectoryWatcher::watch(const std::optional<std::string>& url)
{
    if (url == _watchedURL)
        return;
    stop();
    if (!url)
        return;
    // The listing shows one level: its subfolders' own changes would only list it again.
    fsWatcher = FSEventsWatcher::make(latency, {.subfolders = false});
    fsWatcher->setDelegate(weak_from_this());
    fsWatcher->setPaths({*url});
    _watchedURL = url;
}

void LiveDirectoryWatcher::stop()
{
    if (fsWatcher)
        fsWatcher->stop();
    fsWatcher.reset();
    _watchedURL.reset();
}

void LiveDirectoryWatcher::didChange()
{
    if (auto told = delegate.lock())
        told->liveDirectoryDidChange();
}

} // namespace tarnivo
