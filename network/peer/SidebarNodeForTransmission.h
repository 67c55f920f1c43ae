#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "network/peer/PeerCoding.h"
#include "sidebar/SidebarNode.h"

namespace tarnivo {

// One node of the sidebar tree as a peer receives it, with its subtree.
struct SidebarNodeForTransmission {
    SidebarNodeCategory type = SidebarNodeCategory::other;
    std::string name;
    std::vector<SidebarNodeForTransmission> children;
    std::string queryString;
    Bytes image; // TIFF, fitted into 24 × 24 points; empty without an icon

    template <typename V> void fields(V&& v)
    {
        v("type", type);
        v("name", name);
        v("children", children);
        v("queryString", queryString);
        v("image", image);
    }
    bool operator==(const SidebarNodeForTransmission&) const = default;
};

// A sidebar node and its subtree as sent. Icons are drawn by the caller (`image`); without one a node
// goes without.
SidebarNodeForTransmission transmittable(const SidebarNode& node, const DefaultsStore& store,
                                         const std::function<Bytes(const SidebarImage&)>& image = {});

// What the entry at [section, item] of the visible sections does: list a folder, or run a query text.
// Neither for a path that names no entry, or an entry with no folder and an empty query.
struct SidebarEntryTarget {
    std::optional<std::string> folder;
    std::optional<std::string> query;
};
SidebarEntryTarget resultsForSidebarNodeForTransmission(const std::vector<SidebarNode::Ptr>& sections,
                                                        const IndexPath& indexPath,
                                                        const DefaultsStore& store);

} // namespace tarnivo
