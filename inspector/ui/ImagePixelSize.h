#pragma once

#include <optional>
#include <string>

namespace tarnivo {

// "640 × 480": the pixel size of the file's first image as its header gives it, read without decoding
// the pixels; none for a file that is no readable image. Any thread.
std::optional<std::string> imagePixelSize(const std::string& path);

} // namespace tarnivo
