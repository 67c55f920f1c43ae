#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tarnivo {

// What the path bar under the results shows: the folders from the root (or a volume) down to the
// folder that holds the shown item, each a link to its folder, and the first folder that is new
// compared with the path shown before. Pure functions of paths; the widget draws the segments.
namespace PathBar {

struct Segment {
    std::string name;
    std::string link; // the folder's full path
};

struct Rendering {
    std::vector<Segment> segments;
    std::optional<std::size_t> marked; // the first new segment, when there is one
    std::string displayPath;           // becomes the bar's last path
};

// The item's path without its last component.
std::string displayPath(const std::string& itemPath);
// The folders on the way to the path and the path itself, outermost first; empty for "/".
std::vector<std::string> allPathsFrom(const std::string& fullPath);
// The index of the first component of `next` that is new compared with `previous`.
std::size_t firstNonMatchingPathInDisplayString(const std::string& previous, const std::string& next);
// What the bar shows for the item at `itemPath` after `lastPath`; none when it shows the same
// folder again and the call is no frame change (nothing is redrawn then).
std::optional<Rendering> render(const std::string& itemPath, const std::string& lastPath, bool inWindowResize);

} // namespace PathBar

} // namespace tarnivo
