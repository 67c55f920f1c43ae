#include "window/QueryWindowList.h"

namespace tarnivo {

std::string queryWindowTitle(int number)
{
    return number < 2 ? "Find" : "Find #" + std::to_string(number);
}

WindowFrame staggeredFrame(const WindowFrame& reference, const std::optional<WindowFrame>& availableScreen)
{
    constexpr int offset = 40;
    WindowFrame frame{reference.x + offset, reference.y + offset, reference.width, reference.height};
    if (!availableScreen)
        return frame;
    const WindowFrame& screen = *availableScreen;
    frame.x = std::max(std::min(frame.x, screen.x + screen.width - frame.width), screen.x);
    frame.y = std::max(std::min(frame.y, screen.y + screen.height - frame.height), screen.y);
    return frame;
}

} // namespace tarnivo
