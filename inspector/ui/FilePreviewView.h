#pragma once

#include "core/OperationQueue.h"

#include <QImage>
#include <QString>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

class QLabel;
class QMediaPlayer;
class QStackedWidget;
class QTextEdit;
class QToolButton;

namespace tarnivo {

// Our previewer of one file: an image, the first page of a PDF, plain or rich text, a player for sound
// and video, or for anything else its thumbnail beside its facts; a clear message for a file that is
// gone, can't be read or is damaged. The file is read and decoded off the main thread, and what arrives
// for a file left meanwhile is dropped. Main thread.
class FilePreviewView final : public QWidget {
  public:
    struct Image {
        QImage image;
    };
    struct Text {
        QString text;
        enum class Format { plain, html, markdown } format = Format::plain;
        bool cut = false; // only the beginning of a longer file
        bool wrapAnywhere = false; // plain text with long runs without white space
    };
    struct Media {
        std::string path;
        bool video = false;
    };
    struct Facts {
        QImage thumbnail; // null: the type's icon
        QString name, kind, size, modified, iconName;
    };
    struct Message {
        QString text;
    };
    using Content = std::variant<Image, Text, Media, Facts, Message>;

    // A thumbnail of the file that fits `pixels` square, or none; stops early once `cancelled` is set.
    // Used for PDF pages and for the facts' picture. Any thread.
    using Thumbnails = std::function<std::optional<QImage>(const std::string& path, int pixels,
                                                           const std::atomic<bool>& cancelled)>;
    // Default: the desktop's shared thumbnails, made in a process of their own for PDF.
    explicit FilePreviewView(QWidget* parent = nullptr, Thumbnails thumbnails = nullptr);
    ~FilePreviewView() override;

    // Shows the file, or nothing for none; the same file again is read again (it may have changed).
    void show(const std::optional<std::string>& path);
    const std::optional<std::string>& path() const { return path_; }
    // What shows now: none while nothing is shown or the first answer is awaited.
    const std::optional<Content>& content() const { return content_; }
    // Told once a file's content shows (also a message).
    std::function<void()> contentShown;

    // The work of one preview on the calling thread.
    static Content load(const std::string& path, const Thumbnails& thumbnails, const std::atomic<bool>& cancelled);
    static constexpr std::size_t textPreviewBytes = 512 * 1024;
    static constexpr int imagePixels = 2048;

  private:
    void showContent(Content content);
    void showMedia(const Media& media);
    void stopMedia();

    Thumbnails thumbnails;
    std::optional<std::string> path_;
    std::optional<Content> content_;
    QStackedWidget* pages = nullptr;
    QLabel* picture = nullptr;
    QTextEdit* text = nullptr;
    QLabel* message = nullptr;
    QWidget* facts = nullptr;
    QLabel* factsIcon = nullptr;
    QLabel* factsText = nullptr;
    QWidget* media = nullptr;
    QWidget* video = nullptr;
    QToolButton* playButton = nullptr;
    QLabel* soundNote = nullptr;
    QMediaPlayer* player = nullptr;
    QImage shownImage;
    std::shared_ptr<std::atomic<bool>> cancelled;
    std::shared_ptr<std::uint64_t> generation = std::make_shared<std::uint64_t>(0);
    OperationQueue queue{2, "Previews"};

  protected:
    void resizeEvent(QResizeEvent* event) override;
};

} // namespace tarnivo
