#include "results/ResultCellRules.h"

#include <algorithm>
#include <cmath>

namespace tarnivo::ResultCells {

DateStyles dateStylesForWidth(double width)
{
    using S = DateFormatStyle;
    if (width > 250)
        return {S::fullStyle, S::shortStyle};
    if (width > 150)
        return {S::mediumStyle, S::shortStyle};
    if (width > 100)
        return {S::shortStyle, S::shortStyle};
    return {S::shortStyle, S::none};
}

std::optional<BarRect> sizeBarRect(double width, double height, std::uint64_t totalSize, std::uint64_t highestSize,
                                   double textRoom)
{
    const double x = std::max(textRoom, 62.0) + 6;
    const double barWidth = width - x - 6;
    if (barWidth < 30 || totalSize == 0 || highestSize < 2)
        return std::nullopt;
    const double h = std::max(height - 6, 4.0);
    return BarRect{x, (height - h) / 2, barWidth, h};
}

double sizeBarFraction(std::uint64_t totalSize, std::uint64_t highestSize)
{
    const double f = std::pow(std::log(double(totalSize) + 1) / std::log(double(highestSize) + 1), 5.5);
    if (std::isnan(f))
        return 0;
    return std::clamp(f, 0.0, 1.0);
}

double sizeBarFilledWidth(double barWidth, std::uint64_t totalSize, std::uint64_t highestSize)
{
    return std::max(barWidth * sizeBarFraction(totalSize, highestSize), 2.0);
}

int sizeTier(std::uint64_t totalSize)
{
    if (totalSize < 1'000'000)
        return 0;
    if (totalSize < 10'000'000)
        return 1;
    if (totalSize < 100'000'000)
        return 2;
    if (totalSize < 1'000'000'000)
        return 3;
    return 4;
}

std::optional<double> rankBarFraction(std::int64_t rank, bool isPending, std::int64_t highestRank, bool allRanksKnown)
{
    constexpr double least = 0.08;
    if (isPending)
        return std::nullopt;
    const auto atLeastLeast = [](double f) { return std::isnan(f) || f < least ? least : f; };
    if (!allRanksKnown) {
        const auto r = std::min<std::int64_t>(std::max<std::int64_t>(rank, 0), 100);
        return atLeastLeast(std::log(double(r) + 1) / std::log(101.0));
    }
    if (highestRank <= 1)
        return least;
    const auto r = std::min(std::max<std::int64_t>(rank, 0), highestRank);
    return atLeastLeast(std::log(double(r) + 1) / std::log(double(highestRank) + 1));
}

std::optional<LabelColor> colorForTag(const std::string& tagName)
{
    const auto& names = fileLabelNames();
    const auto& colors = fileLabelColors();
    const auto it = std::find(names.begin(), names.end(), tagName);
    if (it == names.end())
        return std::nullopt;
    const auto index = std::size_t(it - names.begin());
    if (index >= colors.size())
        return std::nullopt;
    return colors[index];
}

std::vector<TagRun> tagRuns(const std::vector<std::string>& tagNames)
{
    std::vector<TagRun> runs;
    for (std::size_t i = 0; i < tagNames.size(); ++i) {
        if (i > 0)
            runs.push_back({"   ", std::nullopt, false});
        runs.push_back({"\u25C9 ", colorForTag(tagNames[i]), true});
        runs.push_back({tagNames[i], std::nullopt, false});
    }
    return runs;
}

} // namespace tarnivo::ResultCells
