/*
 * Copies a sidebar tree into the form sent to a peer, and finds what a given index path stands
 * for. Queries and folders are resolved against the store passed in, so the result holds for that
 * store's settings at the time of the call.
 */
#include "network/peer/SidebarNodeForTransmission.h"

namespace tarnivo {

SidebarNodeForTransmission transmittable(const SidebarNode& node, const DefaultsStore& store,
                                         const std::function<Bytes(const SidebarImage&)>& image)
{
    SidebarNodeForTransmission sent;
    sent.type = node.type;
    sent.name = node.name;
    if (node.children)
        for (const auto& child : *node.children)
            sent.children.push_back(transmittable(*child, store, image));
    sent.queryString = node.query(store);
    // Both tests are needed: calling an empty std::function throws.
    if (node.image && image)
        sent.image = image(*node.image);
    return sent;
}

SidebarEntryTarget resultsForSidebarNodeForTransmission(const std::vector<SidebarNode::Ptr>& sections,
                                                        const IndexPath& indexPath,
                                                        const DefaultsStore& store)
{
    const auto& at = indexPath.indexes;
    // Only section and item are accepted, although the tree sent may go deeper. With two children
    // in section 0, [0, 1] names the second and [0, 2] gives neither target.
    if (at.size() != 2 || at[0] < 0 || std::size_t(at[0]) >= sections.size())
        return {};
    const auto& children = sections[std::size_t(at[0])]->children;
    if (!children || at[1] < 0 || std::size_t(at[1]) >= children->size())
        return {};
    const SidebarNode& entry = *(*children)[std::size_t(at[1])];
    // A folder wins: the entry's query is not even asked for.
    if (auto folder = entry.url(store))
        return {.folder = folder};
    std::string query = entry.query(store);
    if (query.empty())
        return {};
    return {.query = query};
}

} // namespace tarnivo
