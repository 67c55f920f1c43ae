#include "platform/tags/FileLabels.h"

namespace tarnivo {

const std::vector<std::string>& fileLabelNames()
{
    static const std::vector<std::string> names = {"None", "Gray",   "Green", "Purple",
                                                   "Blue", "Yellow", "Red",   "Orange"};
    return names;
}

const std::vector<LabelColor>& fileLabelColors()
{
    static const std::vector<LabelColor> colors = {
        {255, 255, 255, 0}, {168, 168, 168, 255}, {99, 218, 56, 255},  {204, 115, 225, 255},
        {27, 173, 248, 255}, {254, 203, 47, 255},  {255, 73, 61, 255}, {255, 150, 0, 255},
    };
    return colors;
}

} // namespace tarnivo
