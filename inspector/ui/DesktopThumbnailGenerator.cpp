/*
 * Produces small images of files and shares them through the desktop's thumbnail cache. generate()
 * queues the work and hands the result to the completion on the main queue; thumbnail() does the
 * work itself and can be called directly from another thread. It looks for a valid cached image,
 * then for a recorded failure, and after that has made() try the possible sources in turn. What
 * comes out, image or failure, is stored with the file's URI and modification time, so it stops
 * counting once the file changes. Cancelling sets a flag that is read between steps; a step
 * already running goes on to its end.
 */
#include "inspector/ui/DesktopThumbnailGenerator.h"

#include "core/AtomicFile.h"
#include "core/MainQueue.h"
#include "platform/fs/PathText.h"
#include "results/ThumbnailLoading.h"
#include "results/ui/QtIconSource.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QPixmap>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace tarnivo {

namespace {

using Cancelled = std::atomic<bool>;

// The caller's handle and the queued work share this object, so the flag stays valid for the work
// even when the caller drops the handle first.
struct CancellableGeneration final : ThumbnailGenerating::Generation {
    Cancelled cancelled{false};
};

// Shrinks but does not enlarge: at 128 pixels a 512x256 image becomes 128x64, while a 64x64 one
// comes back as it is.
QImage fitted(const QImage& image, int pixels)
{
    if (image.width() <= pixels && image.height() <= pixels)
        return image;
    return image.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// A thumbnail file that describes the file as it is now; anything else (another file's, an older
// version's, a damaged PNG) does not count.
std::optional<QImage> validThumbnail(const std::string& thumbnailPath, const std::string& uri, std::int64_t mtime)
{
    QImageReader reader(QString::fromStdString(thumbnailPath), "png");
    QImage image = reader.read(); // the PNG's texts are known once it is read
    if (image.isNull())
        return std::nullopt;
    // Qt gives an empty string for a missing text; turning it into nullopt lets describes() see
    // that the text is absent.
    auto text = [&](const char* key) {
        const QString value = image.text(QString::fromLatin1(key));
        return value.isEmpty() ? std::nullopt : std::optional<std::string>(value.toStdString());
    };
    if (!ThumbnailFolder::describes(text("Thumb::URI"), text("Thumb::MTime"), uri, mtime))
        return std::nullopt;
    return image;
}

// Writes a thumbnail PNG with the texts that tie it to its file: 8-bit RGBA, not interlaced, 0600,
// replaced whole. A cache that cannot be written costs only the next program's time.
void writeThumbnail(const std::string& thumbnailPath, const QImage& image, const std::string& uri,
                    std::int64_t mtime, std::int64_t fileSize, const std::string& mimeType)
{
    // Texts of the image itself become PNG text chunks under their exact keys.
    QImage tagged = image.convertToFormat(QImage::Format_ARGB32);
    // URI and MTime are the two texts validThumbnail() compares later. They have to come from the
    // same fileURI() and whole-second time as the lookup, or the stored thumbnail would not be
    // recognised.
    tagged.setText("Thumb::URI", QString::fromStdString(uri));
    tagged.setText("Thumb::MTime", QString::number(mtime));
    tagged.setText("Thumb::Size", QString::number(fileSize));
    if (!mimeType.empty())
        tagged.setText("Thumb::Mimetype", QString::fromStdString(mimeType));
    tagged.setText("Software", "Tarnivo");
    // Encoded in memory first, so a failed encoding leaves a thumbnail already on disk untouched.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(tagged))
        return;
    AtomicFile::write(thumbnailPath, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                      0600);
}

// Reads the user's file as well as the output of a thumbnailer program. The format comes from the
// content, so a PNG named "photo.jpg" still loads.
std::optional<QImage> byImageReader(const std::string& path, int pixels)
{
    QImageReader reader(QString::fromStdString(path));
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true); // Exif orientation
    if (!reader.canRead())
        return std::nullopt;
    // Scales while decoding, so a large image need not be held at full size: 4000x3000 at 256
    // gives 256x192. The box is square, so an Exif quarter turn still fits it. A very flat image,
    // 10000x10, would get a height of 0; expandedTo() keeps it at 1.
    if (const QSize size = reader.size(); size.isValid() && (size.width() > pixels || size.height() > pixels))
        reader.setScaledSize(size.scaled(pixels, pixels, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}

} // namespace

DesktopThumbnailGenerator::DesktopThumbnailGenerator(Options options) : options(std::move(options)) {}

// Queued work uses `this`, so the destructor has to wait for what is still running. Completions
// already posted hold their own image and do not need the generator.
DesktopThumbnailGenerator::~DesktopThumbnailGenerator()
{
    queue.cancelAllOperations();
    queue.waitUntilAllOperationsAreFinished();
}

ThumbnailGenerating::Handle DesktopThumbnailGenerator::generate(const std::string& path, double pointSize,
                                                                double scale, Completion completion)
{
    auto generation = std::make_shared<CancellableGeneration>();
    // Clamped as a 64-bit number before the cast, so a huge request cannot overflow the int; a
    // size of zero or less becomes 1.
    const int pixels = static_cast<int>(std::clamp<std::int64_t>(ThumbnailLoading::pixelSize(pointSize, scale), 1,
                                                                 ThumbnailFolder::sizes[3].pixels));
    queue.addOperation([this, path, pixels, generation, completion = std::move(completion)] {
        // Work cancelled before it starts skips the thumbnail, yet the completion is still called,
        // with null, just as for a failure.
        auto image = generation->cancelled ? std::nullopt : thumbnail(path, pixels, generation->cancelled);
        // Pixmaps are made on the GUI thread only.
        MainQueue::post([image = std::move(image), completion] {
            completion(image ? std::make_shared<QtRowImage>(QIcon(QPixmap::fromImage(*image))) : nullptr);
        });
    });
    return generation;
}

// Sets the flag and returns without waiting. A null handle, or one of another kind, fails the cast
// and is ignored.
void DesktopThumbnailGenerator::cancel(const Handle& handle)
{
    if (auto generation = std::dynamic_pointer_cast<CancellableGeneration>(handle))
        generation->cancelled = true;
}

std::optional<QImage> DesktopThumbnailGenerator::thumbnail(const std::string& path, int pixels,
                                                           const Cancelled& cancelled) const
{
    struct stat status {};
    // stat() follows links, so a link is judged by its target's kind and time. Folders, FIFOs and
    // devices end here, before anything opens them.
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    const std::string uri = fileURI(path);
    if (uri.empty())
        return std::nullopt;
    const std::int64_t mtime = status.st_mtim.tv_sec;
    // The first valid candidate wins. It may be larger than asked for and is then scaled down.
    for (const auto& candidate : options.folder.candidates(uri, pixels))
        if (auto image = validThumbnail(candidate, uri, mtime))
            return fitted(*image, pixels);
    // The failure record has to match the present modification time as well, so a file changed
    // since then is tried again.
    if (validThumbnail(options.folder.failPath(uri), uri, mtime) || cancelled)
        return std::nullopt;

    // The cache's own files are never thumbnailed into it.
    const bool cacheable = !pathIsInside(options.folder.root(), path);
    const ThumbnailFolder::Size& size = ThumbnailFolder::sizeFor(pixels);
    const std::string mimeType = mimeTypeOfFile(path);
    // Made at the cache folder's size, not the size asked for, so the stored file can serve other
    // requests; the cut to `pixels` comes on return.
    auto image = made(path, mimeType, size.pixels, cancelled);
    // Has to come before the test for a missing image: a cancelled made() also returns none, and
    // that would be recorded as a failure of the file.
    if (cancelled)
        return std::nullopt;
    if (!image) {
        if (cacheable) {
            // A single transparent pixel: the record's meaning lies in its texts, not in its
            // picture.
            QImage mark(1, 1, QImage::Format_ARGB32);
            mark.fill(Qt::transparent);
            writeThumbnail(options.folder.failPath(uri), mark, uri, mtime, status.st_size, mimeType);
        }
        return std::nullopt;
    }
    *image = fitted(*image, size.pixels);
    if (cacheable)
        writeThumbnail(options.folder.path(uri, size), *image, uri, mtime, status.st_size, mimeType);
    return fitted(*image, pixels);
}

// Tries the cheapest source first: Qt's readers in this process, then a separate program. Once the
// PDF program is chosen its answer is final; the installed thumbnailers get a PDF when that
// program is unset or not executable.
std::optional<QImage> DesktopThumbnailGenerator::made(const std::string& path, const std::string& mimeType,
                                                      int pixels, const Cancelled& cancelled) const
{
    if (auto image = byImageReader(path, pixels))
        return image;
    if (cancelled)
        return std::nullopt;
    if (mimeType == "application/pdf" && !options.pdfThumbnailer.empty() &&
        ::access(options.pdfThumbnailer.c_str(), X_OK) == 0)
        return byThumbnailer({.command = {options.pdfThumbnailer, "%i", "%o", "%s"}}, path, pixels);
    if (const Thumbnailer* thumbnailer = options.thumbnailers.forMimeType(mimeType))
        return byThumbnailer(*thumbnailer, path, pixels);
    return std::nullopt;
}

std::string DesktopThumbnailGenerator::ownPDFThumbnailer()
{
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    // An unreadable link gives an empty path, which made() takes as having no PDF program.
    return error ? std::string() : (program.parent_path() / "tarnivo-pdf-thumbnailer").string();
}

std::optional<QImage> DesktopThumbnailGenerator::byThumbnailer(const Thumbnailer& thumbnailer,
                                                               const std::string& path, int pixels) const
{
    // A private folder of the run's own for the program's output.
    std::string folder = (std::filesystem::temp_directory_path() / "tarnivo-thumbnail-XXXXXX").string();
    // mkdtemp() replaces the X's in place, so from here on `folder` holds the real name.
    if (!::mkdtemp(folder.data()))
        return std::nullopt;
    const std::string output = folder + "/thumbnail.png";
    std::optional<QImage> image;
    if (Thumbnailers::run(Thumbnailers::arguments(thumbnailer, path, fileURI(path), output, pixels),
                          options.timeLimit))
        image = byImageReader(output, pixels);
    // The image is in memory by now, so the folder goes whether the run succeeded or not; an error
    // in removing it does not change the result.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return image;
}

} // namespace tarnivo
