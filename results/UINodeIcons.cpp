/*
 * Chooses a row's image from its kind and path or from its found-item category, drawing on the
 * shared icon cache. The 16-point lookup wraps the general one: it tries the cache by extension
 * and on a miss loads, redraws and stores. Where no icon applies the result is null, or for the
 * 256-point load the changes as they came in.
 */
#include "platform/fs/PathText.h"
#include "results/UINode.h"
#include "results/UINodeIconCache.h"

namespace tarnivo {

ImageRef UINode::loadIconPreferingExtension(const std::string& path, Kind kind)
{
    auto cache = UINodeIconCache::shared();
    switch (kind) {
    case Kind::folder:
        return cache->folderIconFullSize;
    case Kind::file:
    case Kind::fileWithFoundItems: {
        // A name without an extension says nothing of the type: the file's contents do.
        const std::string extension = pathExtension(path);
        return extension.empty() ? cache->source().iconForFile(path) : cache->source().iconForFileType(extension);
    }
    case Kind::package:
        // Asked for by path, not by extension, so a package can show an icon of its own.
        return cache->source().iconForFile(path);
    case Kind::foundItem:
        break;
    }
    return nullptr;
}

ImageRef UINode::loadIcon16xPreferingExtension(const std::string& path, Kind kind)
{
    auto cache = UINodeIconCache::shared();
    const std::string extension = pathExtension(path);
    // Misses each time for an empty extension or `app`, which store() turns away, so those icons
    // are loaded and redrawn on every call.
    if (auto hit = cache->cached(extension))
        return hit;
    auto icon = loadIconPreferingExtension(path, kind);
    if (!icon)
        return nullptr;
    auto small = cache->source().redrawn(icon, 16);
    cache->store(small, extension);
    return small;
}

UINode::Changable UINode::loadIcon256x(Changable inChanges) const
{
    auto cache = UINodeIconCache::shared();
    if (auto icon = cache->source().iconForFile(fileURL))
        inChanges.displayIcon256xLarge = cache->source().sized(icon, 256);
    return inChanges;
}

ImageRef UINode::foundItemIcon(FoundItem::Category category, const std::string& name)
{
    auto cache = UINodeIconCache::shared();
    switch (category) {
    case FoundItem::Category::file:
        // The name alone decides here: without an extension the source is asked with an empty one,
        // where loadIconPreferingExtension() would turn to the path.
        return cache->source().iconForFileType(pathExtension(name));
    case FoundItem::Category::directory:
        return cache->folderIconFullSize;
    case FoundItem::Category::link:
        return cache->source().symbolImage("link", "symbolic link");
    case FoundItem::Category::row:
        return cache->source().symbolImage("tablecells", "database row");
    case FoundItem::Category::summary:
    case FoundItem::Category::message:
        break;
    }
    return nullptr;
}

} // namespace tarnivo
