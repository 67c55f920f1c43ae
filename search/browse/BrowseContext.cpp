/*
 * Compares browse positions and breaks them into crumbs and titles. Folder paths are first split
 * and resolved by text alone, without touching the disk, so a missing folder works as well.
 * Archive positions join two parts, the archive's own path and the member path inside it, and the
 * crumbs start at the archive rather than at the root.
 */
#include "search/browse/BrowseContext.h"

#include "platform/fs/PathText.h"

namespace tarnivo {

namespace {

// "." and ".." resolved by the text alone, as a file URL's standard form does.
std::vector<std::string> standardizedComponents(const std::string& path)
{
    std::vector<std::string> components;
    for (auto component : pathComponents(path)) {
        if (component == ".")
            continue;
        // A ".." at the root has nothing to remove and is dropped: "/../a" gives just "a", and
        // "/a/../b" gives "b".
        if (component == "..") {
            if (!components.empty())
                components.pop_back();
            continue;
        }
        components.emplace_back(component);
    }
    return components;
}

std::string normalizedPath(const std::string& path)
{
    std::string result;
    for (const auto& component : standardizedComponents(path))
        result += "/" + component;
    // No components left means the root itself, which must not become an empty path.
    return result.empty() ? "/" : result;
}

std::vector<BrowseCrumb> folderCrumbs(const std::string& url)
{
    // The root crumb is put in first, so even "/" yields one crumb; "/a/b" yields "/", "a" and
    // "b", each holding the full path down to it.
    std::vector<BrowseCrumb> crumbs{{"/", BrowseContext::folder("/")}};
    std::string running = "/";
    for (const auto& component : standardizedComponents(url)) {
        running = appendingPathComponent(running, component);
        crumbs.push_back({component, BrowseContext::folder(running)});
    }
    return crumbs;
}

std::vector<BrowseCrumb> containerCrumbs(const std::string& containerURL, const std::string& internalPath)
{
    std::vector<BrowseCrumb> crumbs{{lastPathComponent(containerURL), BrowseContext::container(containerURL, "")}};
    std::string running;
    for (auto piece : pathComponents(internalPath)) {
        // No leading slash on the first piece: "a/b" gives the levels "a" and "a/b", the form that
        // internal paths have elsewhere and are compared in.
        running += running.empty() ? std::string(piece) : "/" + std::string(piece);
        crumbs.push_back({std::string(piece), BrowseContext::container(containerURL, running)});
    }
    return crumbs;
}

} // namespace

bool BrowseContext::operator==(const BrowseContext& other) const
{
    if (kind != other.kind)
        return false;
    switch (kind) {
    case Kind::folder:
        return normalizedPath(url) == normalizedPath(other.url);
    case Kind::container:
        return normalizedPath(url) == normalizedPath(other.url) && internalPath == other.internalPath;
    case Kind::none:
        // Two contexts that browse nothing are equal whatever their strings hold.
        return true;
    }
    return false;
}

std::vector<BrowseCrumb> BrowseContext::ancestorCrumbs() const
{
    switch (kind) {
    case Kind::folder:
        return folderCrumbs(url);
    case Kind::container:
        return containerCrumbs(url, internalPath);
    case Kind::none:
        break;
    }
    return {};
}

std::string BrowseContext::currentTitle() const
{
    switch (kind) {
    case Kind::folder:
        return lastPathComponent(url);
    case Kind::container:
        // At the archive's top level the title is the archive's name, below it the name of the
        // innermost member folder.
        return internalPath.empty() ? lastPathComponent(url) : lastPathComponent(internalPath);
    case Kind::none:
        break;
    }
    return {};
}

} // namespace tarnivo
