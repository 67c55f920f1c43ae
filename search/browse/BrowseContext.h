#pragma once

#include <string>
#include <vector>

namespace tarnivo {

struct BrowseCrumb;

// What a window browses: a folder, a level inside an archive, or nothing.
struct BrowseContext {
    enum class Kind { folder, container, none };

    static BrowseContext folder(std::string url) { return {Kind::folder, std::move(url), {}}; }
    // `internalPath`: member path components joined by "/", empty for the archive's top level.
    static BrowseContext container(std::string containerURL, std::string internalPath)
    {
        return {Kind::container, std::move(containerURL), std::move(internalPath)};
    }
    static BrowseContext none() { return {Kind::none, {}, {}}; }

    Kind kind = Kind::none;
    std::string url; // the folder, or the archive
    std::string internalPath;

    bool isBrowsing() const { return kind != Kind::none; }
    // Folders compare by their paths with "." and ".." resolved and trailing slashes dropped;
    // internal paths exactly.
    bool operator==(const BrowseContext& other) const;
    // From the outermost position down to this one, this one last.
    std::vector<BrowseCrumb> ancestorCrumbs() const;
    std::string currentTitle() const;
};

struct BrowseCrumb {
    std::string title;
    BrowseContext context;
    bool operator==(const BrowseCrumb&) const = default;
};

} // namespace tarnivo
