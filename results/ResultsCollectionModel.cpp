#include "results/ResultsCollectionModel.h"

#include "query/DAZDateFormatter.h"

#include <algorithm>
#include <cmath>

namespace tarnivo {

ResultsCollectionModel::VisibleReport ResultsCollectionModel::visibleItemsCheck(
    std::vector<std::size_t> visible, const std::vector<UINode::Ptr>& displayList, std::optional<double> windowScale,
    bool gridShown, const DefaultsStore& defaults)
{
    VisibleReport report;
    std::erase_if(visible, [&](std::size_t item) { return item >= displayList.size(); });
    std::sort(visible.begin(), visible.end());
    visible.erase(std::unique(visible.begin(), visible.end()), visible.end());
    for (std::size_t item : visible)
        report.nodes.push_back(displayList[item]);
    if (!visible.empty()) {
        const std::size_t first = visible.front(), last = visible.back();
        const auto range = VisibleCheckQueue::upcomingRange({first, last + 1}, previousFirstVisibleItem,
                                                            displayList.size());
        previousFirstVisibleItem = first;
        for (std::size_t i = range.lower; i < range.upper && i < displayList.size(); ++i)
            report.upcoming.push_back(displayList[i]);
    }
    report.thumbnailPointSize = ResultsCollectionLayout::iconSize(defaults);
    report.thumbnailScale = windowScale.value_or(2.0);
    report.hint = gridShown ? UINodeModelVisualState::icons : UINodeModelVisualState::list;
    return report;
}

std::optional<std::size_t> ResultsCollectionModel::resizeAnchor(std::vector<std::size_t> selected,
                                                                std::vector<std::size_t> visible)
{
    std::sort(selected.begin(), selected.end());
    for (std::size_t item : selected)
        if (std::find(visible.begin(), visible.end(), item) != visible.end())
            return item;
    if (visible.empty())
        return std::nullopt;
    return *std::min_element(visible.begin(), visible.end());
}

std::optional<ResultsCollectionModel::Anchor>
ResultsCollectionModel::captureResizeAnchor(const GridRect& visibleBounds, const std::vector<std::size_t>& selected) const
{
    const auto item = resizeAnchor(selected, layout.itemsIn(visibleBounds));
    if (!item || !(visibleBounds.height > 0))
        return std::nullopt;
    const auto frame = layout.frameOfItem(*item);
    if (!frame)
        return std::nullopt;
    return Anchor{*item, (frame->midY() - visibleBounds.y) / visibleBounds.height};
}

std::optional<double> ResultsCollectionModel::restoredScrollY(const Anchor& anchor, double visibleHeight,
                                                              double topInset, double bottomInset,
                                                              double documentHeight) const
{
    const auto frame = layout.frameOfItem(anchor.item);
    if (!frame)
        return std::nullopt;
    const double lowest = -topInset;
    const double highest = documentHeight - visibleHeight + bottomInset;
    const double target = frame->midY() - anchor.fraction * visibleHeight;
    return std::min(std::max(lowest, target), std::max(highest, lowest));
}

ResultsCollectionModel::Key ResultsCollectionModel::keyDown(std::optional<char32_t> character, Arrow arrow,
                                                            bool anySelected, std::size_t itemCount)
{
    if (!character && arrow == Arrow::none)
        return {};
    if (character == U' ')
        return {KeyAction::toggleQuickLook};
    if (character == 13)
        return {KeyAction::doubleClickAction};
    if (character == 9)
        return {KeyAction::focusQueryField};
    if (anySelected)
        return {KeyAction::standard};
    if (itemCount > 0 && arrow == Arrow::up)
        return {KeyAction::select, itemCount - 1};
    if (itemCount > 0 && arrow == Arrow::down)
        return {KeyAction::select, 0};
    return {};
}

UINode::Ptr ResultsCollectionModel::nodeOpenedByReturn(const std::vector<UINode::Ptr>& displayList)
{
    return displayList.size() == 1 ? displayList.front() : nullptr;
}

ResultsCollectionModel::SelectionStyle ResultsCollectionModel::selectionStyle(bool isSelected, bool windowIsKey)
{
    if (!isSelected)
        return SelectionStyle::none;
    return windowIsKey ? SelectionStyle::emphasized : SelectionStyle::unemphasized;
}

GridRect ResultsCollectionModel::namePill(const GridRect& label, double textWidth)
{
    const double width = std::ceil(textWidth) + 12;
    if (width >= label.width)
        return label;
    return {label.x + (label.width - width) / 2, label.y, width, label.height};
}

GridRect ResultsCollectionModel::imageHighlightRect(double imageWidth, double imageHeight, const GridRect& rect)
{
    if (!(imageWidth > 0 && imageHeight > 0))
        return rect;
    const double scale = std::min(rect.width / imageWidth, rect.height / imageHeight);
    const double w = imageWidth * scale, h = imageHeight * scale;
    return {rect.x + (rect.width - w) / 2 - 8, rect.y + (rect.height - h) / 2 - 8, w + 16, h + 16};
}

std::string ResultsCollectionModel::lineOne(const UINode& node)
{
    const auto state = node.state();
    return state->displayTotalSize + ", " + state->displayKind;
}

std::string ResultsCollectionModel::stringLineTwo(const UINode& node, const DAZDateFormatter& dates)
{
    return "Modified: " + dates.dateToString(static_cast<Date>(node.modificationDate));
}

std::string ResultsCollectionModel::stringLineThree(const UINode& node, const DAZDateFormatter& dates)
{
    return "Created: " + dates.dateToString(static_cast<Date>(node.creationDate));
}

ImageRef ResultsCollectionModel::itemImage(const UINode& node, const ImageRef& folderImage,
                                           const ImageRef& documentImage)
{
    const auto state = node.state();
    if (state->displayPreview)
        return state->displayPreview;
    if (state->displayIcon256xLarge)
        return state->displayIcon256xLarge;
    return UINode::isDirectoryKind(state->kind) ? folderImage : documentImage;
}

} // namespace tarnivo
