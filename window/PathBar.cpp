/*
 * Turns an item's path into the folder segments of the bar and finds the first one that differs
 * from the path shown before. render drives the work: it takes the item's folder, walks up through
 * its ancestors, names them and compares components with the last path. No state is kept here, so
 * the caller passes the returned displayPath back as the next lastPath.
 */
#include "window/PathBar.h"

#include <string_view>

namespace tarnivo::PathBar {

namespace {

// The path without its last component, by the usual path-string rules ("/a/b/" and "/a/b" give
// "/a", "/a" gives "/", "/" stays "/").
std::string parentPath(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The views point into the caller's string, which has to outlive them. Empty pieces are skipped,
// so "/a//b/" gives "a" and "b".
std::vector<std::string_view> components(std::string_view path)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const auto slash = path.find('/', start);
        const auto end = slash == std::string_view::npos ? path.size() : slash;
        if (end > start)
            parts.push_back(path.substr(start, end - start));
        if (slash == std::string_view::npos)
            break;
        start = slash + 1;
    }
    return parts;
}

std::string lastComponent(const std::string& path)
{
    const auto parts = components(path);
    return parts.empty() ? std::string() : std::string(parts.back());
}

} // namespace

std::string displayPath(const std::string& itemPath)
{
    return parentPath(itemPath);
}

std::vector<std::string> allPathsFrom(const std::string& fullPath)
{
    std::vector<std::string> paths;
    // Walks upwards and inserts at the front: "/a/b", then "/a", and the size test stops at "/",
    // which leaves "/a", "/a/b".
    for (std::string p = fullPath; p.size() > 1 && !components(p).empty(); p = parentPath(p))
        paths.insert(paths.begin(), p);
    return paths;
}

std::size_t firstNonMatchingPathInDisplayString(const std::string& previous, const std::string& next)
{
    const auto a = components(previous);
    const auto b = components(next);
    for (std::size_t i = 0; i < a.size(); ++i)
        if (i >= b.size() || a[i] != b[i])
            return i;
    // All old components matched: "/a" followed by "/a/b" gives 1, the index of "b".
    return a.size();
}

std::optional<Rendering> render(const std::string& itemPath, const std::string& lastPath, bool inWindowResize)
{
    const std::string shown = displayPath(itemPath);
    if (!inWindowResize && shown == lastPath)
        return std::nullopt;
    Rendering rendering;
    rendering.displayPath = shown;
    for (const auto& folder : allPathsFrom(shown))
        rendering.segments.push_back({lastComponent(folder), folder});
    const std::size_t first = firstNonMatchingPathInDisplayString(lastPath, shown);
    // Going up from "/a/b" to "/a" gives 1, past the single segment, so nothing is marked.
    if (!inWindowResize && first < rendering.segments.size())
        rendering.marked = first;
    return rendering;
}

} // namespace tarnivo::PathBar
