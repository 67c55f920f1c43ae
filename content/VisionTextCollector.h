#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace poppler {
class page;
}

namespace tarnivo {

// Text recognition of a picture or of one PDF page rendered at one pixel per point.
struct VisionTextCollector {
    // Absent when the bytes are no picture the recogniser reads.
    static std::optional<std::vector<std::string>> linesOfTextFrom(std::span<const std::uint8_t> imageFile);
    // A page larger than the recogniser's pixel limit is rendered at a lower resolution that fits.
    static std::vector<std::string> linesOfTextFrom(const poppler::page& pdfPage);
    // The resolution a page of that many points is rendered at: 72 dpi, or less so that the bitmap
    // stays within the recogniser's pixel limit.
    static double renderResolution(double widthPoints, double heightPoints);
};

} // namespace tarnivo
