#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tarnivo {

// What a drop of files and folders on a query window means, from the dropped paths in the order the
// drag gave them.
namespace DroppedItems {

enum class Kind { browsableArchive, existingFolder, anythingElse };
enum class Region { resultsArea, outsideResults };

struct Point {
    double x = 0, y = 0;
};
struct Rect {
    double x = 0, y = 0, width = 0, height = 0;
};

Kind classify(const std::string& url);
// The folder of an existing file; the path itself for a folder or a missing item.
std::string folder(const std::string& url);
// folder() of each, the first of each distinct path kept.
std::vector<std::string> searchLocations(const std::vector<std::string>& urls);
// The one search location, when there is exactly one.
std::optional<std::string> liveDirectoryTarget(const std::vector<std::string>& urls);
// The one dropped item when it is an existing file.
std::optional<std::string> fileToReveal(const std::vector<std::string>& urls);
Region region(Point dropAt, const std::optional<Rect>& resultsTableFrameInWindow);

} // namespace DroppedItems

} // namespace tarnivo
