/*
 * Hands pictures, or PDF pages rendered to 8-bit grey bitmaps, to the text recogniser. A page's
 * media box gives its size in points, from which the resolution is chosen before rendering. A page
 * that can't be rendered gives an empty list, the same answer as a page without text.
 */
#include "content/VisionTextCollector.h"

#include <cmath>
#include <cstdio>

#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>

#include "platform/vision/text/TextRecognizer.h"

namespace tarnivo {

std::optional<std::vector<std::string>> VisionTextCollector::linesOfTextFrom(std::span<const std::uint8_t> imageFile)
{
    return TextRecognizer::linesOfTextInImage(imageFile);
}

// Pixels grow with the square of the resolution, hence the root. A page of four times the limit
// gets 72 × 0.5 × 0.99 = 35.64 dpi, which makes about 98% of the limit.
double VisionTextCollector::renderResolution(double widthPoints, double heightPoints)
{
    const double pixels = widthPoints * heightPoints;
    if (pixels <= double(TextRecognizer::maxPixels))
        return 72.0;
    // A little under the limit, so that rounding the bitmap's sides up never crosses it.
    return 72.0 * std::sqrt(double(TextRecognizer::maxPixels) / pixels) * 0.99;
}

std::vector<std::string> VisionTextCollector::linesOfTextFrom(const poppler::page& pdfPage)
{
    const poppler::rectf box = pdfPage.page_rect(poppler::media_box);
    const double width = std::trunc(box.width());
    const double height = std::trunc(box.height());
    // Written as a negated test so that a NaN side, for which every comparison is false, is
    // refused too.
    if (!(width >= 1 && height >= 1) || !std::isfinite(width * height)) {
        std::puts("Could not create graphics context.");
        return {};
    }
    const double dpi = renderResolution(width, height);
    poppler::page_renderer renderer;
    renderer.set_image_format(poppler::image::format_gray8);
    renderer.set_render_hints(poppler::page_renderer::antialiasing | poppler::page_renderer::text_antialiasing);
    poppler::image image = renderer.render_page(&pdfPage, dpi, dpi);
    if (!image.is_valid() || image.format() != poppler::image::format_gray8)
        return {};
    // The row length is passed separately because rows may be padded beyond the width. `image`
    // owns the pixels and has to outlive the call.
    return TextRecognizer::linesOfText({image.width(), image.height(), image.bytes_per_row(),
                                        reinterpret_cast<const std::uint8_t*>(image.const_data())});
}

} // namespace tarnivo
