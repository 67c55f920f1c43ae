#include "results/ResultsCollectionLayout.h"

#include <algorithm>
#include <cmath>

namespace tarnivo {

ResultsCollectionLayout::ResultsCollectionLayout(const DefaultsStore& defaults) { setIconSize(iconSize(defaults)); }

double ResultsCollectionLayout::iconSize(const DefaultsStore& defaults)
{
    const double stored = defaults.doubleValue(iconSizeKey);
    return stored > 0 ? stored : defaultIconSize;
}

void ResultsCollectionLayout::setIconSize(double points)
{
    cellWidth_ = points;
    cellHeight_ = points + 30;
}

ResultsCollectionLayout::Counts ResultsCollectionLayout::calcLayout(std::size_t numberOfItems, double width,
                                                                    double height) const
{
    const auto whole = [](double v) { return v > 0 ? static_cast<std::size_t>(std::trunc(v)) : std::size_t(0); };
    Counts counts;
    counts.numberOfItems = numberOfItems;
    counts.itemsPerRow = std::max<std::size_t>(1, cellWidth_ > 0 ? whole(width / cellWidth_) : 1);
    counts.numberOfRows = numberOfItems / counts.itemsPerRow + 1;
    counts.numberOfVisibleItemsAtOnce =
        counts.itemsPerRow * std::max<std::size_t>(1, cellHeight_ > 0 ? whole(height / cellHeight_) : 1);
    return counts;
}

void ResultsCollectionLayout::prepare(std::size_t numberOfItems, double width, double height)
{
    const Counts counts = calcLayout(numberOfItems, width, height);
    const double stepX = std::trunc(cellWidth_), stepY = std::trunc(cellHeight_);
    itemsPerRow_ = counts.itemsPerRow;
    contentWidth_ = width;
    contentHeight_ = static_cast<double>(counts.numberOfRows) * stepY;
    frames.clear();
    frames.reserve(numberOfItems);
    for (std::size_t i = 0; i < numberOfItems; ++i) {
        const double x = static_cast<double>(i % counts.itemsPerRow) * stepX;
        const double y = static_cast<double>(i / counts.itemsPerRow) * stepY;
        frames.push_back({x + inset, y + inset, cellWidth_ - 2 * inset, cellHeight_ - 2 * inset});
    }
}

std::vector<std::size_t> ResultsCollectionLayout::itemsIn(const GridRect& rect) const
{
    std::vector<std::size_t> items;
    // Rows are of equal height, top to bottom: the search starts a row above the rectangle's first,
    // whose frames may reach into it.
    const double stepY = std::trunc(cellHeight_);
    std::size_t first = 0;
    if (stepY > 0 && rect.y > 0) {
        const auto row = static_cast<std::size_t>(rect.y / stepY);
        first = std::min(frames.size(), (row > 0 ? row - 1 : 0) * itemsPerRow_);
    }
    for (std::size_t i = first; i < frames.size() && frames[i].y < rect.y + rect.height; ++i)
        if (frames[i].intersects(rect))
            items.push_back(i);
    return items;
}

std::optional<GridRect> ResultsCollectionLayout::frameOfItem(std::size_t item) const
{
    if (item >= frames.size())
        return std::nullopt;
    return frames[item];
}

} // namespace tarnivo
