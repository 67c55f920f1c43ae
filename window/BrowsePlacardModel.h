#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tarnivo {

// What the placard above the results tells while the window browses inside an archive: where it
// is, the way back up, and the way out. One per window; main thread.
struct BrowsePlacardModel {
    // The file whose own icon stands for the browsed level (the archive at its top); none: a folder's.
    std::optional<std::string> iconFile;
    std::string title;
    // From the outermost level down to the browsed one, which is last.
    std::vector<std::string> ancestorTitles;
    std::optional<std::int64_t> itemCount;
    // An index into ancestorTitles: that level is browsed.
    std::function<void(std::size_t index)> onSelectAncestor = [](std::size_t) {};
    // The close button: back to what the window showed before.
    std::function<void()> onClose = [] {};
};

} // namespace tarnivo
