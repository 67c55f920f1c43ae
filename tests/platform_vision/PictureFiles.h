#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace tarnivo::test {

// A binary PPM picture of one colour, `width` x `height`; `cut` bytes short of whole when given.
inline std::string writePicture(const std::string& path, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                int width = 64, int height = 48, std::size_t cut = 0)
{
    std::string bytes = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    for (int i = 0; i < width * height; ++i)
        bytes += {static_cast<char>(r), static_cast<char>(g), static_cast<char>(b)};
    bytes.resize(bytes.size() - cut);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

inline std::string channelModel() { return TARNIVO_TEST_MODELS "/channel-means.onnx"; }
inline std::string channelLabels() { return TARNIVO_TEST_MODELS "/channel-means.labels"; }

} // namespace tarnivo::test
