#pragma once

#include "results/IconSource.h"

#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace tarnivo {

// The 16-point row icons by file extension, shared by every row of every window, and the folder
// image at 256 and 16 points. Thread-safe: rows are built on any thread.
class UINodeIconCache {
  public:
    static constexpr std::size_t countLimit = 256;

    explicit UINodeIconCache(std::shared_ptr<IconSource> source);
    // The cache over the installed source; with none installed, one whose images are all absent.
    // Process-wide: one cache of icons serves every window's rows.
    static std::shared_ptr<UINodeIconCache> shared();
    // Puts a new shared cache over `source` in place (the application at start-up, tests with their
    // own source); rows built afterwards use it.
    static void install(std::shared_ptr<IconSource> source);

    // Keeps the icon for the extension, letter case counting; never for "" nor "app" (each
    // application has its own icon). The least recently used entry goes beyond the count limit.
    void store(const ImageRef& icon, const std::string& forExtension);
    ImageRef cached(const std::string& extension);

    IconSource& source() const { return *iconSource; }
    const ImageRef folderIconFullSize;
    const ImageRef folderIconSmall;

  private:
    UINodeIconCache(std::shared_ptr<IconSource> source, ImageRef folder);

    std::shared_ptr<IconSource> iconSource;
    std::mutex mutex;
    std::list<std::string> recency; // most recent first
    std::unordered_map<std::string, std::pair<ImageRef, std::list<std::string>::iterator>> cache;
};

} // namespace tarnivo
