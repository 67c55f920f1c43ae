#pragma once

#include "platform/tags/FileLabels.h"
#include "query/DAZDateFormatter.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarnivo::ResultCells {

// The date and time styles a date cell of that width shows.
struct DateStyles {
    DateFormatStyle date;
    DateFormatStyle time;
    bool operator==(const DateStyles&) const = default;
};
DateStyles dateStylesForWidth(double width);

// The size bar of a cell `width` × `height`: 6 points after the size text's room (62 points, or
// `textRoom` where the list's font needs more for the longest size text), 6 points short of the
// trailing edge, at least 30 wide; none for an empty row or a list whose largest size is below 2 bytes.
struct BarRect {
    double x, y, width, height;
    bool operator==(const BarRect&) const = default;
};
std::optional<BarRect> sizeBarRect(double width, double height, std::uint64_t totalSize, std::uint64_t highestSize,
                                   double textRoom = 62);
// The filled part of the bar, 0…1 on a steep logarithmic scale.
double sizeBarFraction(std::uint64_t totalSize, std::uint64_t highestSize);
// The filled width, never below 2 points.
double sizeBarFilledWidth(double barWidth, std::uint64_t totalSize, std::uint64_t highestSize);
// 0 below 1 MB, one tier per power of ten up to 4 from 1 GB.
int sizeTier(std::uint64_t totalSize);

// The share of the stars a rank shows; none while the rank is pending.
std::optional<double> rankBarFraction(std::int64_t rank, bool isPending, std::int64_t highestRank, bool allRanksKnown);

// A tag cell's text: "◉ " in the tag's label colour (none: the secondary text colour), the name,
// three spaces between tags.
struct TagRun {
    std::string text;
    std::optional<LabelColor> dotColor; // set only on a dot run
    bool isDot = false;
    bool operator==(const TagRun&) const = default;
};
std::vector<TagRun> tagRuns(const std::vector<std::string>& tagNames);
// The file label colour of a tag named exactly like a label.
std::optional<LabelColor> colorForTag(const std::string& tagName);

} // namespace tarnivo::ResultCells
