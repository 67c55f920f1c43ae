#pragma once

#include <string>
#include <string_view>

namespace tarnivo {

// The TIFF form of an image the peer protocol sends: 8-bit RGBA rows top to bottom (alpha not
// premultiplied), uncompressed in one strip, little-endian. Empty for an empty image or pixels of another
// size.
std::string tiffRepresentation(int width, int height, std::string_view rgba);

} // namespace tarnivo
