#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarnivo {

struct LabelColor {
    std::uint8_t red = 0, green = 0, blue = 0, alpha = 255;
    bool operator==(const LabelColor&) const = default;
};

// The workspace's file labels, paired by position: entry 0 is "None" (no label, a clear colour),
// then the seven colour labels. A tag whose name is a label name shows that label's colour.
const std::vector<std::string>& fileLabelNames();
const std::vector<LabelColor>& fileLabelColors();

} // namespace tarnivo
