#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace tarnivo {

// "Find" for the first window, "Find #<number>" after it.
std::string queryWindowTitle(int number);

// A rectangle of the desktop (a window's outer frame, a screen's available area) in screen coordinates
// whose y grows downwards.
struct ScreenRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const ScreenRect&) const = default;
};

// Where a new window goes beside the window the user works in: that window's size, its origin 40 points
// right and 40 down, pulled back so the right and bottom edges stay inside the available screen area, and
// never above or left of it. Without a screen the moved origin stays as it is.
ScreenRect staggeredFrame(const ScreenRect& reference, const std::optional<ScreenRect>& availableScreen);

// The open query windows in the order they were made, the numbers in their titles (never given twice,
// not even after a window closed) and the one the user works in: the last one activated that is still
// open. W identifies a window (a pointer). Main thread only.
template <class W> class QueryWindowList {
  public:
    // Appends a new window and gives its number: 1 for the first window since start, then 2, 3...
    int add(W window)
    {
        all_.push_back(window);
        return ++nextWindowDisplayNumber_;
    }
    void remove(const W& window)
    {
        std::erase(all_, window);
        if (main_ == window)
            main_.reset();
    }
    void activated(const W& window)
    {
        if (std::find(all_.begin(), all_.end(), window) != all_.end())
            main_ = window;
    }

    const std::vector<W>& all() const { return all_; }
    int nextWindowDisplayNumber() const { return nextWindowDisplayNumber_; }
    const std::optional<W>& mainWindow() const { return main_; }

    // The window an outside request uses: the main window, else the oldest open one; none when none is open.
    std::optional<W> windowToUse() const
    {
        if (main_)
            return main_;
        if (all_.empty())
            return std::nullopt;
        return all_.front();
    }
    // The window a new one (the last listed) is placed against: the main window among the others, else
    // the newest of them.
    std::optional<W> referenceForNewest() const
    {
        if (all_.size() < 2)
            return std::nullopt;
        if (main_ && *main_ != all_.back())
            return main_;
        return all_[all_.size() - 2];
    }

  private:
    std::vector<W> all_;
    std::optional<W> main_;
    int nextWindowDisplayNumber_ = 0;
};

} // namespace tarnivo
