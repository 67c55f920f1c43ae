#pragma once

#include "core/OperationQueue.h"
#include "inspector/ThumbnailGenerating.h"
#include "platform/thumbnails/ThumbnailFolder.h"
#include "platform/thumbnails/Thumbnailers.h"

#include <QImage>

#include <atomic>
#include <chrono>
#include <optional>

namespace tarnivo {

// Thumbnails as the desktop's programs share them: first a valid thumbnail of the shared cache (ours
// or another program's, of the size asked for or larger), then nothing when our own failure is
// recorded for the file as it is; otherwise made by Qt's image readers, for PDF by our thumbnailer program
// (a process of its own), or by an installed thumbnailer, then written to the cache (or, when none could be made, to our "fail"
// folder). Generations run on threads of their own; the image reaches the completion on the main
// queue, where it becomes a row image.
class DesktopThumbnailGenerator final : public ThumbnailGenerating {
  public:
    struct Options {
        ThumbnailFolder folder;
        Thumbnailers thumbnailers = Thumbnailers::installed();
        std::chrono::milliseconds timeLimit = Thumbnailers::defaultTimeLimit;
        // Run like a thumbnailer for PDF; empty or missing: the installed thumbnailers take PDF too.
        std::string pdfThumbnailer = ownPDFThumbnailer();
    };
    // "tarnivo-pdf-thumbnailer" beside the running program.
    static std::string ownPDFThumbnailer();
    DesktopThumbnailGenerator() : DesktopThumbnailGenerator(Options{}) {}
    explicit DesktopThumbnailGenerator(Options options);
    ~DesktopThumbnailGenerator() override;

    Handle generate(const std::string& path, double pointSize, double scale, Completion completion) override;
    void cancel(const Handle& handle) override;

    // The work of one generation on the calling thread: the thumbnail fitted into `pixels` square, or
    // none. Stops early, with none, once `cancelled` is set.
    std::optional<QImage> thumbnail(const std::string& path, int pixels, const std::atomic<bool>& cancelled) const;

  private:
    std::optional<QImage> made(const std::string& path, const std::string& mimeType, int pixels,
                               const std::atomic<bool>& cancelled) const;
    std::optional<QImage> byThumbnailer(const Thumbnailer& thumbnailer, const std::string& path, int pixels) const;

    const Options options;
    OperationQueue queue{4, "Thumbnails"};
};

} // namespace tarnivo
