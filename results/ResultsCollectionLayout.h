#pragma once

#include "core/DefaultsStore.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace tarnivo {

// A rectangle in points, y growing downwards (the grid's own coordinates).
struct GridRect {
    double x = 0, y = 0, width = 0, height = 0;
    double midY() const { return y + height / 2; }
    bool intersects(const GridRect& other) const
    {
        return x < other.x + other.width && other.x < x + width && y < other.y + other.height &&
               other.y < y + height;
    }
    bool operator==(const GridRect&) const = default;
};

// The icon grid's geometry: cells of the icon size wide and 30 points more high, filled left to
// right and top to bottom in display order, each item its cell inset by 10 points.
class ResultsCollectionLayout {
  public:
    static constexpr const char* iconSizeKey = "iconSizeSlider";
    static constexpr double defaultIconSize = 128;
    static constexpr double inset = 10;

    struct Counts {
        std::size_t numberOfItems = 0, itemsPerRow = 1, numberOfRows = 1, numberOfVisibleItemsAtOnce = 1;
        bool operator==(const Counts&) const = default;
    };

    // The icon size is the stored slider value, or 128 when it is missing or not above 0.
    explicit ResultsCollectionLayout(const DefaultsStore& defaults = DefaultsStore::standard());
    static double iconSize(const DefaultsStore& defaults);

    // The size slider's value.
    void setIconSize(double points);
    double cellWidth() const { return cellWidth_; }
    double cellHeight() const { return cellHeight_; }

    // For a scroll view of `width` × `height` points. The rows are the item count divided by the
    // items per row, plus one, so an exact multiple leaves an empty row at the bottom.
    Counts calcLayout(std::size_t numberOfItems, double width, double height) const;
    // Lays out `numberOfItems` items for a scroll view of that size.
    void prepare(std::size_t numberOfItems, double width, double height);

    double contentWidth() const { return contentWidth_; }
    double contentHeight() const { return contentHeight_; }
    // The items whose frames intersect `rect`, in item order.
    std::vector<std::size_t> itemsIn(const GridRect& rect) const;
    // The frame of an item of the last layout pass; none beyond it.
    std::optional<GridRect> frameOfItem(std::size_t item) const;
    // The items of the last layout pass.
    std::size_t itemCount() const { return frames.size(); }

  private:
    double cellWidth_ = defaultIconSize, cellHeight_ = defaultIconSize + 30;
    double contentWidth_ = 0, contentHeight_ = 0;
    std::size_t itemsPerRow_ = 1;
    std::vector<GridRect> frames;
};

} // namespace tarnivo
