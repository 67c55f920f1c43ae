/*
 * Previews one file as a picture, text, playable media, a card of facts or a message, each on its
 * own page of a stack. show() queues load(), which picks the kind of content away from the main
 * thread without touching widgets; showContent() then fills the matching page on the main thread.
 * A generation number drops answers for a file left meanwhile, and a cancel flag made anew for
 * each load lets outdated work stop early. The media player is created with the first media file
 * and reused after that.
 */
#include "inspector/ui/FilePreviewView.h"

#include "core/ByteCountFormatter.h"
#include "core/MainQueue.h"
#include "inspector/ui/DesktopThumbnailGenerator.h"
#include "inspector/TextChunk.h"
#include "inspector/TextPreviewFind.h"
#include "platform/media/MediaProbe.h"
#include "platform/thumbnails/ThumbnailFolder.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QDateTime>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QImageReader>
#include <QLabel>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QMimeDatabase>
#include <QStackedWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVideoWidget>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnivo {

namespace {

// One generator serves all views that use this default; it is created by the first call, and C++
// makes that creation thread-safe. thumbnail() is called directly, so it runs on the calling
// thread and not on the generator's queue.
FilePreviewView::Thumbnails desktopThumbnails()
{
    return [](const std::string& path, int pixels, const std::atomic<bool>& cancelled) {
        static DesktopThumbnailGenerator generator;
        return generator.thumbnail(path, pixels, cancelled);
    };
}

// compare() stops at the end of a shorter text, so "im" against "image/" is just unequal and does
// not throw.
bool startsWith(const std::string& text, std::string_view prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Collects what the facts page shows. Size and thumbnail are filled in for regular files alone; a
// folder or device leaves them empty, and the page then drops the size line and uses the icon.
FilePreviewView::Facts factsOf(const std::string& path, const struct stat& st, const QMimeType& type,
                               const FilePreviewView::Thumbnails& thumbnails, const std::atomic<bool>& cancelled)
{
    FilePreviewView::Facts facts;
    const QFileInfo info(QString::fromStdString(path));
    facts.name = info.fileName();
    facts.kind = S_ISDIR(st.st_mode) ? QStringLiteral("Folder") : type.comment();
    facts.iconName = S_ISDIR(st.st_mode) ? QStringLiteral("folder") : type.iconName();
    if (S_ISREG(st.st_mode)) {
        facts.size = QString::fromStdString(byteCountFileText(static_cast<std::uint64_t>(st.st_size)));
        if (thumbnails)
            if (auto image = thumbnails(path, 256, cancelled))
                facts.thumbnail = std::move(*image);
    }
    facts.modified = "Modified " + QLocale().toString(QDateTime::fromSecsSinceEpoch(st.st_mtime), QLocale::ShortFormat);
    return facts;
}

} // namespace

// An empty function is replaced by the desktop's thumbnails, so views without a source of their
// own still get images.
FilePreviewView::FilePreviewView(QWidget* parent, Thumbnails thumbnails)
    : QWidget(parent), thumbnails(thumbnails ? std::move(thumbnails) : desktopThumbnails())
{
    setObjectName("filePreview");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    pages = new QStackedWidget(this);
    layout->addWidget(pages);
    // The blank page has to stay first: show() without a path selects it by index 0.
    pages->addWidget(new QWidget);
    picture = new QLabel;
    picture->setAlignment(Qt::AlignCenter);
    // A label with a pixmap otherwise asks for at least the pixmap's size, which would keep the
    // view from being made smaller.
    picture->setMinimumSize(1, 1);
    pages->addWidget(picture);
    text = new QTextEdit;
    text->setReadOnly(true);
    text->setObjectName("filePreviewText");
    pages->addWidget(text);
    message = new QLabel;
    message->setObjectName("filePreviewMessage");
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    pages->addWidget(message);
    facts = new QWidget;
    auto* factsLayout = new QHBoxLayout(facts);
    factsIcon = new QLabel;
    factsIcon->setAlignment(Qt::AlignCenter);
    factsText = new QLabel;
    factsText->setObjectName("filePreviewFacts");
    factsText->setWordWrap(true);
    factsText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    factsLayout->addWidget(factsIcon);
    factsLayout->addWidget(factsText, 1);
    pages->addWidget(facts);
    media = new QWidget;
    auto* mediaLayout = new QVBoxLayout(media);
    video = new QVideoWidget;
    mediaLayout->addWidget(video, 1);
    playButton = new QToolButton;
    playButton->setText("Play");
    playButton->setAccessibleName("Play");
    mediaLayout->addWidget(playButton, 0, Qt::AlignHCenter);
    soundNote = new QLabel;
    soundNote->setObjectName("filePreviewSoundNote");
    soundNote->setAlignment(Qt::AlignHCenter);
    soundNote->setWordWrap(true);
    mediaLayout->addWidget(soundNote);
    pages->addWidget(media);
    connect(playButton, &QToolButton::clicked, this, [this] {
        // There is no player until the first media file is shown.
        if (!player)
            return;
        if (player->playbackState() == QMediaPlayer::PlayingState)
            player->pause();
        else
            player->play();
    });
}

// Raising the number and setting the flag make running work stop at its next check; answers
// already posted find the weak pointer expired.
FilePreviewView::~FilePreviewView()
{
    ++*generation;
    if (cancelled)
        *cancelled = true;
    queue.cancelAllOperations();
}

void FilePreviewView::show(const std::optional<std::string>& path)
{
    path_ = path;
    const auto mine = ++*generation;
    if (cancelled)
        *cancelled = true;
    // Playback ends at once, although the old page stays in view until the new content arrives.
    stopMedia();
    if (!path) {
        // Clearing needs no load, so it happens here directly, and contentShown is not called for
        // it.
        content_.reset();
        pages->setCurrentIndex(0);
        return;
    }
    // A new flag, not the old one reset: the earlier load still holds the old flag, and setting it
    // back to false would let that load carry on.
    cancelled = std::make_shared<std::atomic<bool>>(false);
    queue.addOperation([this, path = *path, mine, weak = std::weak_ptr(generation), stop = cancelled,
                        thumbnails = thumbnails] {
        // Loads that were overtaken while waiting, as when stepping quickly through a list, end
        // here without touching the file.
        if (*stop)
            return;
        auto content = load(path, thumbnails, *stop);
        MainQueue::post([this, mine, weak, content = std::move(content)]() mutable {
            // The weak pointer is tested first, since `this` may be gone; the number then shows
            // whether this is still the file asked for.
            if (const auto alive = weak.lock(); alive && *alive == mine)
                showContent(std::move(content));
        });
    });
}

// Decides by the kind of file, from the first test that matches: not a regular file, unreadable,
// image, PDF, media, text, and facts for what is left. The order matters, because a type can pass
// more than one test. It works from its arguments alone, which lets it run off the main thread.
FilePreviewView::Content FilePreviewView::load(const std::string& path, const Thumbnails& thumbnails,
                                               const std::atomic<bool>& cancelled)
{
    struct stat st {};
    // ENOTDIR means that a part of the path is no longer a folder, so the file is gone in that
    // case too.
    if (::stat(path.c_str(), &st) != 0)
        return Message{errno == ENOENT || errno == ENOTDIR ? "The file is no longer there." : "Can't read file"};
    const QMimeDatabase types;
    // A FIFO or a device is never opened: reading it could block.
    if (!S_ISREG(st.st_mode))
        return factsOf(path, st, types.mimeTypeForName(S_ISDIR(st.st_mode) ? "inode/directory" : "inode/x-other"),
                       thumbnails, cancelled);
    // Asked before the type is looked at, so a PDF or media file without read permission is not
    // reported as damaged.
    if (::access(path.c_str(), R_OK) != 0)
        return Message{"Can't read file"};
    const std::string mime = mimeTypeOfFile(path);
    const QMimeType type = types.mimeTypeForName(QString::fromStdString(mime));
    // An image type that Qt has no reader for is not an error here: it goes on to the later tests
    // and ends as text or as facts.
    if (startsWith(mime, "image/") && QImageReader::supportedMimeTypes().contains(QByteArray::fromStdString(mime))) {
        QImageReader reader(QString::fromStdString(path));
        reader.setAutoTransform(true);
        const QSize size = reader.size();
        // Limits the longer side while decoding, which spares the memory of the full picture;
        // smaller images keep their size.
        if (size.isValid() && (size.width() > imagePixels || size.height() > imagePixels))
            reader.setScaledSize(size.scaled(imagePixels, imagePixels, Qt::KeepAspectRatio));
        QImage image = reader.read();
        if (image.isNull())
            return Message{"Can't show this image: " + reader.errorString() + "."};
        return Image{std::move(image)};
    }
    if (mime == "application/pdf") {
        // A cancelled load also gets no page and yields the message below, but show() has raised
        // the number by then, so that message is dropped.
        if (auto page = thumbnails ? thumbnails(path, 1024, cancelled) : std::nullopt)
            return Image{std::move(*page)};
        return Message{"Can't show this document: it is damaged or locked."};
    }
    if (startsWith(mime, "audio/") || startsWith(mime, "video/")) {
        // The player can fall over a damaged file: a process of its own opens it first.
        if (!MediaProbe::open(path))
            return Message{"Can't play this file: it is damaged or of a kind that can't be played."};
        return Media{path, startsWith(mime, "video/")};
    }
    // The second test takes in text kinds filed outside "text/", such as
    // application/x-shellscript.
    if (startsWith(mime, "text/") || type.inherits("text/plain")) {
        const auto chunk = readTextChunk(path, 0, textPreviewBytes);
        if (!chunk)
            return Message{"Can't read file"};
        // A file longer than textPreviewBytes is cut. It then stays plain text even if it is HTML
        // or Markdown, since its markup may break off in the middle.
        const bool cut = !chunk->atEnd;
        Text shown{QString::fromStdString(chunk->bytes), Text::Format::plain, cut,
                   TextPreviewFind::hasLongUnbrokenRun(chunk->bytes)};
        if (!cut && type.inherits("text/html"))
            shown.format = Text::Format::html;
        else if (!cut && type.inherits("text/markdown"))
            shown.format = Text::Format::markdown;
        return shown;
    }
    return factsOf(path, st, type, thumbnails, cancelled);
}

// Keeps the content, fills the page for its kind and brings that page forward. contentShown comes
// last, so a listener already sees the new page and content().
void FilePreviewView::showContent(Content shown)
{
    content_ = std::move(shown);
    std::visit(
        [this](const auto& content) {
            using T = std::decay_t<decltype(content)>;
            if constexpr (std::is_same_v<T, Image>) {
                // Kept at its loaded size so that resizeEvent() can scale from it each time;
                // scaling the shown pixmap again would lose detail. The picture is fitted to the
                // page, also upwards: 100x50 on a 400x400 page becomes 400x200.
                shownImage = content.image;
                picture->setPixmap(QPixmap::fromImage(shownImage.scaled(pages->size(), Qt::KeepAspectRatio,
                                                                        Qt::SmoothTransformation)));
                pages->setCurrentWidget(picture);
            } else if constexpr (std::is_same_v<T, Text>) {
                // Wrapping anywhere lets text with a very long unbroken run be laid out without
                // searching it for word boundaries; other text breaks inside a word when no
                // boundary fits.
                text->setWordWrapMode(content.wrapAnywhere ? QTextOption::WrapAnywhere
                                                           : QTextOption::WrapAtWordBoundaryOrAnywhere);
                if (content.format == Text::Format::html)
                    text->setHtml(content.text);
                else if (content.format == Text::Format::markdown)
                    text->setMarkdown(content.text);
                else
                    text->setPlainText(content.text);
                text->setToolTip(content.cut ? "The beginning of the file" : QString());
                pages->setCurrentWidget(text);
            } else if constexpr (std::is_same_v<T, Media>) {
                showMedia(content);
            } else if constexpr (std::is_same_v<T, Facts>) {
                // The type's theme icon stands in when there is no thumbnail, and the generic text
                // icon when the theme lacks that one.
                QPixmap icon = content.thumbnail.isNull()
                                   ? QIcon::fromTheme(content.iconName, QIcon::fromTheme("text-x-generic")).pixmap(128)
                                   : QPixmap::fromImage(content.thumbnail);
                factsIcon->setPixmap(icon);
                QStringList lines{content.name, content.kind};
                if (!content.size.isEmpty())
                    lines << content.size;
                lines << content.modified;
                factsText->setText(lines.join('\n'));
                pages->setCurrentWidget(facts);
            } else {
                // The kind left over is Message.
                message->setText(content.text);
                pages->setCurrentWidget(message);
            }
        },
        *content_);
    if (contentShown)
        contentShown();
}

void FilePreviewView::showMedia(const Media& shown)
{
    if (!player) {
        player = new QMediaPlayer(this);
        // Qt's player crashes writing to an output it failed to open: without a sound device, no sound.
        if (!QMediaDevices::defaultAudioOutput().isNull())
            player->setAudioOutput(new QAudioOutput(player));
        // The cast relies on the constructor having made `video` a QVideoWidget.
        player->setVideoOutput(static_cast<QVideoWidget*>(video));
        connect(player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString& why) {
            // An error can arrive after other content has replaced the media; it must not push
            // that content aside. No content at all is treated the same way, through the empty
            // Message.
            if (!std::holds_alternative<Media>(content_ ? *content_ : Content{Message{}}))
                return;
            // Stopped before the message goes up, so the player has let go of its source by the
            // time the page changes.
            stopMedia();
            showContent(Message{"Can't play this file: " + why});
        });
        connect(player, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState state) {
            playButton->setText(state == QMediaPlayer::PlayingState ? "Pause" : "Play");
        });
    }
    video->setVisible(shown.video);
    // Without a sound output a sound would "play" in silence: the view says why nothing is heard.
    const bool silent = !player->audioOutput();
    // The text is set in either case, but the note is visible only when there is no sound output.
    soundNote->setText(shown.video ? "No sound output is available: the video plays without sound."
                                   : "No sound output is available, so this sound can't be played.");
    soundNote->setVisible(silent);
    // A silent video can still be watched, so its button stays enabled; a pure sound file without
    // an output has it disabled.
    playButton->setEnabled(shown.video || !silent);
    // Loads the file without starting it: playback waits for the button.
    player->setSource(QUrl::fromLocalFile(QString::fromStdString(shown.path)));
    pages->setCurrentWidget(media);
}

// An empty source makes the player give up the file; the player itself is kept for the next one.
// Before the first media file there is nothing to stop.
void FilePreviewView::stopMedia()
{
    if (player) {
        player->stop();
        player->setSource({});
    }
}

void FilePreviewView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // shownImage outlives its page, so a current page of another kind must be ruled out as well as
    // a missing image.
    if (!shownImage.isNull() && pages->currentWidget() == picture)
        picture->setPixmap(QPixmap::fromImage(shownImage.scaled(pages->size(), Qt::KeepAspectRatio,
                                                                Qt::SmoothTransformation)));
}

} // namespace tarnivo
