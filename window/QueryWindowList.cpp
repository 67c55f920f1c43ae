/*
 * Titles new windows and places them beside a reference window.
 */
#include "window/QueryWindowList.h"

namespace tarnivo {

std::string queryWindowTitle(int number)
{
    return number < 2 ? "Find" : "Find #" + std::to_string(number);
}

ScreenRect staggeredFrame(const ScreenRect& reference, const std::optional<ScreenRect>& availableScreen)
{
    constexpr int offset = 40;
    ScreenRect frame{reference.x + offset, reference.y + offset, reference.width, reference.height};
    if (!availableScreen)
        return frame;
    const ScreenRect& screen = *availableScreen;
    // The screen's own origin is applied last, so a frame wider than the screen keeps its left
    // edge visible and overhangs on the right.
    frame.x = std::max(std::min(frame.x, screen.x + screen.width - frame.width), screen.x);
    frame.y = std::max(std::min(frame.y, screen.y + screen.height - frame.height), screen.y);
    return frame;
}

} // namespace tarnivo
