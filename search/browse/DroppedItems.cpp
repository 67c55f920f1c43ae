/*
 * Interprets dropped paths by asking the disk what each one is at the moment of the call. The
 * search locations come from reducing files to their folders and removing repeats, and the live
 * directory target is built on that list. Nothing is cached, so two calls can differ if the disk
 * changes in between.
 */
#include "search/browse/DroppedItems.h"

#include <sys/stat.h>

#include <unordered_set>

#include "platform/fs/PathText.h"
#include "protocol/ContainerBrowser.h"

namespace tarnivo::DroppedItems {

namespace {

enum class Exists { no, folder, other };

Exists existence(const std::string& path)
{
    // stat follows symbolic links: a link to a folder counts as a folder, and a link whose target
    // is gone as missing.
    struct stat status {};
    if (stat(path.c_str(), &status) != 0)
        return Exists::no;
    return S_ISDIR(status.st_mode) ? Exists::folder : Exists::other;
}

} // namespace

Kind classify(const std::string& url)
{
    // Asked before the folder test, so whatever can be browsed as an archive is never reported as
    // a folder.
    if (ContainerBrowsers::canBrowse(url))
        return Kind::browsableArchive;
    return existence(url) == Exists::folder ? Kind::existingFolder : Kind::anythingElse;
}

std::string folder(const std::string& url)
{
    return existence(url) == Exists::other ? deletingLastPathComponent(url) : url;
}

std::vector<std::string> searchLocations(const std::vector<std::string>& urls)
{
    std::vector<std::string> locations;
    std::unordered_set<std::string> seen;
    for (const auto& url : urls) {
        std::string location = folder(url);
        // insert copies the string into the set, which leaves location intact to be moved into the
        // list.
        if (seen.insert(location).second)
            locations.push_back(std::move(location));
    }
    return locations;
}

std::optional<std::string> liveDirectoryTarget(const std::vector<std::string>& urls)
{
    auto locations = searchLocations(urls);
    // Counted after repeats are removed: two files dropped from one folder still give a single
    // target.
    if (locations.size() != 1)
        return std::nullopt;
    return locations.front();
}

std::optional<std::string> fileToReveal(const std::vector<std::string>& urls)
{
    if (urls.size() != 1 || existence(urls.front()) != Exists::other)
        return std::nullopt;
    return urls.front();
}

Region region(Point dropAt, const std::optional<Rect>& frame)
{
    // The left and top edges belong to the frame, the right and bottom ones don't: with x 10 and
    // width 5, 10 is inside and 15 is not. Without a frame every drop is outside.
    if (frame && dropAt.x >= frame->x && dropAt.x < frame->x + frame->width && dropAt.y >= frame->y &&
        dropAt.y < frame->y + frame->height)
        return Region::resultsArea;
    return Region::outsideResults;
}

} // namespace tarnivo::DroppedItems
