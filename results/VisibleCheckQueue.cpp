/*
 * Keeps three waiting lists of rows and hands them out one at a time, visible first, then
 * required, then nearby. show() refills the visible list on a scroll and moves rows that left the
 * screen unchecked into the nearby list, while require() adds rows wanted off screen. requiredIDs
 * mirrors the required list, so whatever changes one has to change the other.
 */
#include "results/VisibleCheckQueue.h"

#include <algorithm>

namespace tarnivo {

namespace {

std::unordered_set<const UINode*> identities(const std::vector<UINode::Ptr>& nodes)
{
    std::unordered_set<const UINode*> ids;
    for (const auto& node : nodes)
        ids.insert(node.get());
    return ids;
}

} // namespace

void VisibleCheckQueue::show(const std::vector<UINode::Ptr>& nodes, const std::vector<UINode::Ptr>& upcoming)
{
    const auto newIDs = identities(nodes);
    std::vector<UINode::Ptr> dropped;
    // Rows still in the visible list have not been popped yet. They have to be collected before
    // the list is replaced, or their checks would be lost.
    for (const auto& node : visible)
        if (!newIDs.contains(node.get()))
            dropped.push_back(node);
    visible = nodes;

    std::erase_if(required, [&](const UINode::Ptr& node) {
        if (!newIDs.contains(node.get()))
            return false;
        requiredIDs.erase(node.get());
        return true;
    });

    std::vector<UINode::Ptr> upcomingNew;
    for (const auto* list : std::initializer_list<const std::vector<UINode::Ptr>*>{&upcoming, &dropped})
        for (const auto& node : *list)
            if (!newIDs.contains(node.get()) && !requiredIDs.contains(node.get()))
                upcomingNew.push_back(node);
    const auto upcomingIDs = identities(upcomingNew);
    std::erase_if(nearby, [&](const UINode::Ptr& node) {
        return newIDs.contains(node.get()) || upcomingIDs.contains(node.get());
    });
    // Newest entries go in front, the upcoming page before the dropped rows, so the cut to
    // nearbyLimit falls on the rows that have waited longest.
    nearby.insert(nearby.begin(), upcomingNew.begin(), upcomingNew.end());
    if (nearby.size() > nearbyLimit)
        nearby.resize(nearbyLimit);
}

void VisibleCheckQueue::require(const std::vector<UINode::Ptr>& nodes)
{
    const auto visibleIDs = identities(visible);
    for (const auto& node : nodes)
        if (!visibleIDs.contains(node.get()) && requiredIDs.insert(node.get()).second)
            required.push_back(node);
}

std::optional<std::pair<UINode::Ptr, bool>> VisibleCheckQueue::popNext(bool includingNearby)
{
    auto takeFirst = [](std::vector<UINode::Ptr>& list) {
        UINode::Ptr node = std::move(list.front());
        list.erase(list.begin());
        return node;
    };
    if (!visible.empty())
        return std::pair{takeFirst(visible), false};
    if (!required.empty()) {
        UINode::Ptr node = takeFirst(required);
        // Forgetting the identity lets a later require() queue the same row again.
        requiredIDs.erase(node.get());
        return std::pair{std::move(node), false};
    }
    if (includingNearby && !nearby.empty())
        return std::pair{takeFirst(nearby), true};
    return std::nullopt;
}

void VisibleCheckQueue::removeAll()
{
    visible.clear();
    required.clear();
    nearby.clear();
    requiredIDs.clear();
}

VisibleCheckQueue::Range VisibleCheckQueue::upcomingRange(Range visible, std::optional<std::size_t> previousFirst,
                                                          std::size_t total)
{
    const std::size_t count = visible.upper - visible.lower;
    // With rows 40 to 60 visible and a previous first row of 50, the user scrolled up and gets 20
    // to 40. With 10 to 30 visible, the test stops the unsigned subtraction from wrapping and
    // gives 0 to 10.
    if (previousFirst && visible.lower < *previousFirst)
        return {visible.lower > count ? visible.lower - count : 0, visible.lower};
    return {std::min(visible.upper, total), std::min(visible.upper + count, total)};
}

} // namespace tarnivo
