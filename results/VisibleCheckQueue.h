#pragma once

#include "results/UINode.h"

#include <cstddef>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

namespace tarnivo {

// The rows waiting for their on-screen check, most urgent first: the rows on screen, then rows the
// current sort needs although they may be off screen, then rows near the screen. Rows are told apart
// by object here. A value; the model keeps it behind a lock.
class VisibleCheckQueue {
  public:
    static constexpr std::size_t nearbyLimit = 100;

    struct Range {
        std::size_t lower = 0;
        std::size_t upper = 0; // exclusive
        bool operator==(const Range&) const = default;
    };

    // The rows on screen now, in screen order, and the page about to come on screen.
    void show(const std::vector<UINode::Ptr>& nodes, const std::vector<UINode::Ptr>& upcoming);
    // Rows to check even off screen, each once while it waits.
    void require(const std::vector<UINode::Ptr>& nodes);
    // The next row and whether it came from the nearby rows.
    std::optional<std::pair<UINode::Ptr, bool>> popNext(bool includingNearby);
    void removeAll();
    bool hasForegroundWork() const { return !visible.empty() || !required.empty(); }

    // The page above the visible rows when the user scrolled up, else the page below.
    static Range upcomingRange(Range visible, std::optional<std::size_t> previousFirst, std::size_t total);

    std::vector<UINode::Ptr> visible;
    std::vector<UINode::Ptr> required;
    std::vector<UINode::Ptr> nearby;

  private:
    std::unordered_set<const UINode*> requiredIDs;
};

} // namespace tarnivo
