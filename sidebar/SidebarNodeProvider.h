#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/DefaultsStore.h"
#include "sidebar/SidebarNode.h"

namespace tarnivo {

// Builds the sidebar's sections in the user's order from the user's lists. Nothing is kept between
// builds: each reads the show settings and the lists afresh. Main thread.
class SidebarNodeProvider {
  public:
    static constexpr std::string_view contentOrderKey = "sidebarContentOrder";

    struct Entry {
        std::string key;
        // The section, or null when its show setting is off or it has no entries.
        std::function<SidebarNode::Ptr(const SidebarNodeProvider&)> funcPtr;
    };

    // The default order, then the stored one applied.
    explicit SidebarNodeProvider(DefaultsStore& store = DefaultsStore::standard());

    std::vector<Entry> contentOrder;

    // Applies "sidebarContentOrder": its known keys first, in its order (repeats and unknown texts
    // skipped), then the others in their current order. A value that is not an array changes nothing.
    void loadContentOrder();
    void saveContentOrder() const;
    // The visible sections, in order.
    std::vector<SidebarNode::Ptr> nodes() const;
    // Saved Searches, Changed, Downloads and Favorites whatever the show settings and the order say,
    // each unless it comes out empty.
    std::vector<SidebarNode::Ptr> defaultNodes() const;
    // The tree a paired device receives and picks from: the visible sections, or the default ones when
    // none is visible.
    std::vector<SidebarNode::Ptr> transmittedNodes() const;

    SidebarNode::Ptr contentSavedSearches() const;
    SidebarNode::Ptr contentChanged() const;
    SidebarNode::Ptr contentDownloads() const;
    SidebarNode::Ptr contentHistory() const;
    SidebarNode::Ptr contentFavorites() const;
    SidebarNode::Ptr contentPopular() const;

    // The built-in entries, made once per process and shared by every build.
    static const std::vector<SidebarNode::Ptr>& builtInChangedQueries();
    static const std::vector<SidebarNode::Ptr>& builtDownloadsInQueries();

  private:
    bool shows(const char* setting) const;
    SidebarNode::Ptr savedSearchesNode() const;
    static SidebarNode::Ptr changed();
    static SidebarNode::Ptr downloads();
    SidebarNode::Ptr favorites() const;

    DefaultsStore& store;
};

} // namespace tarnivo
