#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tarnivo {

// Text recognition in English: the recognised lines of a picture, in reading order, one string per
// line. Pictures above `maxPixels` are not decoded (an empty list), so a hostile file can't make the
// recogniser allocate without bound.
class TextRecognizer {
  public:
    static constexpr std::uint64_t maxPixels = 64ull << 20;

    // An 8-bit grey bitmap, `bytesPerRow` apart.
    struct GreyBitmap {
        int width = 0;
        int height = 0;
        int bytesPerRow = 0;
        const std::uint8_t* pixels = nullptr;
    };
    static std::vector<std::string> linesOfText(const GreyBitmap& bitmap);

    // The lines of an image file's bytes (PNG, JPEG, TIFF, BMP, GIF, WebP, PNM, JPEG 2000); absent
    // when the bytes are no picture of those formats.
    static std::optional<std::vector<std::string>> linesOfTextInImage(std::span<const std::uint8_t> file);
    // The MIME type of such a picture ("image/png"), read from its header; absent for other bytes.
    static std::optional<std::string> imageMimeType(std::span<const std::uint8_t> file);
};

} // namespace tarnivo
