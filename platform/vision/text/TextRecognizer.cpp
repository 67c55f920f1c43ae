/*
 * Turns grey pixels or the bytes of an image file into lines of text with Tesseract, using
 * Leptonica to read headers and decode files. Both recognition calls check the size before they
 * hand over or decode pixels, then borrow the calling thread's engine and finish in
 * recognisedLines(). The engine outlives the call, so that helper clears it on each way out.
 */
#include "platform/vision/text/TextRecognizer.h"

#include <memory>

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

namespace tarnivo {

namespace {

// One recogniser per thread, made on first use ("eng", the accurate engine).
tesseract::TessBaseAPI* recognizer()
{
    thread_local std::unique_ptr<tesseract::TessBaseAPI> api;
    // Remembers a failed Init for the thread, so later calls get null at once instead of trying to
    // load the language data again.
    thread_local bool failed = false;
    if (!api && !failed) {
        setMsgSeverity(L_SEVERITY_NONE);
        auto made = std::make_unique<tesseract::TessBaseAPI>();
        if (made->Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY) == 0) {
            made->SetVariable("debug_file", "/dev/null");
            api = std::move(made);
        } else {
            failed = true;
        }
    }
    return api.get();
}

std::vector<std::string> recognisedLines(tesseract::TessBaseAPI& api)
{
    std::vector<std::string> lines;
    if (api.Recognize(nullptr) != 0) {
        api.Clear();
        return lines;
    }
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (it) {
        do {
            std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
            // `continue` in a do-while jumps to the condition, so Next() still moves on past a
            // line without text.
            if (!text)
                continue;
            std::string line(text.get());
            // Tesseract ends a line's text with a newline: "Total 12 \n" becomes "Total 12", and a
            // line of spaces alone is dropped.
            while (!line.empty() && (line.back() == '\n' || line.back() == ' '))
                line.pop_back();
            if (!line.empty())
                lines.push_back(std::move(line));
        } while (it->Next(tesseract::RIL_TEXTLINE));
    }
    // Drops the image and results but keeps the loaded language data for the thread's next call.
    api.Clear();
    return lines;
}

bool sizeAllowed(std::int64_t width, std::int64_t height)
{
    // The sign tests come first, since a negative side would turn huge in the unsigned product.
    // 8192 x 8192 is exactly maxPixels and passes; 8193 x 8192 does not.
    return width > 0 && height > 0 && std::uint64_t(width) * std::uint64_t(height) <= TextRecognizer::maxPixels;
}

struct PixFree {
    void operator()(PIX* pix) const { pixDestroy(&pix); }
};

bool headerAllowed(std::span<const std::uint8_t> file)
{
    l_int32 format = 0, w = 0, h = 0, bps = 0, spp = 0, cmap = 0;
    // findFileFormatBuffer() takes no length and looks at the first 12 bytes, so imageMimeType()
    // relies on this minimum.
    if (file.size() < 12 || pixReadHeaderMem(file.data(), file.size(), &format, &w, &h, &bps, &spp, &cmap) != 0)
        return false;
    return sizeAllowed(w, h);
}

} // namespace

std::vector<std::string> TextRecognizer::linesOfText(const GreyBitmap& bitmap)
{
    // Rows may be padded (width 100, 128 bytes per row) but not shorter than their pixels, one
    // byte each.
    if (!bitmap.pixels || !sizeAllowed(bitmap.width, bitmap.height) || bitmap.bytesPerRow < bitmap.width)
        return {};
    auto* api = recognizer();
    if (!api)
        return {};
    api->SetImage(bitmap.pixels, bitmap.width, bitmap.height, 1, bitmap.bytesPerRow);
    return recognisedLines(*api);
}

std::optional<std::string> TextRecognizer::imageMimeType(std::span<const std::uint8_t> file)
{
    setMsgSeverity(L_SEVERITY_NONE);
    if (!headerAllowed(file))
        return std::nullopt;
    l_int32 format = IFF_UNKNOWN;
    if (findFileFormatBuffer(file.data(), &format) != 0)
        return std::nullopt;
    switch (format) {
    case IFF_PNG:
        return "image/png";
    case IFF_JFIF_JPEG:
        return "image/jpeg";
    case IFF_BMP:
        return "image/bmp";
    case IFF_GIF:
        return "image/gif";
    case IFF_WEBP:
        return "image/webp";
    case IFF_JP2:
        return "image/jp2";
    case IFF_PNM:
        return "image/x-portable-anymap";
    // Leptonica has one format per TIFF compression; they share a MIME type.
    case IFF_TIFF:
    case IFF_TIFF_PACKBITS:
    case IFF_TIFF_RLE:
    case IFF_TIFF_G3:
    case IFF_TIFF_G4:
    case IFF_TIFF_LZW:
    case IFF_TIFF_ZIP:
    case IFF_TIFF_JPEG:
        return "image/tiff";
    default:
        return std::nullopt;
    }
}

std::optional<std::vector<std::string>> TextRecognizer::linesOfTextInImage(std::span<const std::uint8_t> file)
{
    setMsgSeverity(L_SEVERITY_NONE);
    if (!headerAllowed(file))
        return std::nullopt;
    std::unique_ptr<PIX, PixFree> pix(pixReadMem(file.data(), file.size()));
    if (!pix)
        return std::nullopt;
    auto* api = recognizer();
    // The bytes did decode as a picture, so a missing engine gives an empty list, not an absent
    // one.
    if (!api)
        return std::vector<std::string>{};
    api->SetImage(pix.get());
    return recognisedLines(*api);
}

} // namespace tarnivo
