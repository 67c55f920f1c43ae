/*
 * Shows the text of one file at a time and marks the search words in it. A request goes through
 * load, which queues the reading and posts the answer back to the main thread, where chunkArrived
 * puts the text in place and searchFor finds and marks the words. Plain text arrives in pieces,
 * and loadMore asks for the next one when the scroll bar nears its end. The generation counter,
 * changed and compared on the main thread, ties an answer to the request that asked for it, so a
 * late answer for a file already left changes nothing.
 */
#include "inspector/ui/TextPreviewWindow.h"

#include "core/MainQueue.h"
#include "core/ui/WindowFrame.h"
#include "inspector/TextChunk.h"
#include "platform/thumbnails/ThumbnailFolder.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <string_view>

namespace tarnivo {

namespace {

// Holds the single window, and is null while none is open. The slot is emptied by didClose after a
// close and by the atQuit callback, whichever comes first.
std::unique_ptr<TextPreviewWindow>& instance()
{
    static std::unique_ptr<TextPreviewWindow> window;
    return window;
}

// A text file is read in pieces; HTML and every other document go through the extraction.
bool readsInPieces(const std::string& path)
{
    // HTML counts as a kind of text/plain in the MIME database, so it has to be excluded by name
    // or its markup would be shown raw.
    const auto type = QMimeDatabase().mimeTypeForName(QString::fromStdString(mimeTypeOfFile(path)));
    return type.inherits("text/plain") && !type.inherits("text/html");
}

// Document positions in Qt count UTF-16 units while the strings here hold UTF-8 bytes: "é" is two
// bytes but one unit, and most emoji are four bytes and two units.
std::int64_t utf16Length(const std::string& text)
{
    return QString::fromStdString(text).size();
}

} // namespace

TextPreviewWindow* TextPreviewWindow::shared()
{
    return instance().get();
}

TextPreviewWindow* TextPreviewWindow::show(const Environment& environment)
{
    // The environment counts when the window is made. While one is open, the argument is ignored
    // and the existing window comes forward.
    if (!instance()) {
        instance().reset(new TextPreviewWindow(environment));
        atQuit([] { instance().reset(); });
        if (const auto startup = environment.startup)
            instance()->reading.addOperation(startup);
    }
    auto* window = instance()->window();
    WindowFrame::bringForward(*window);
    return instance().get();
}

TextPreviewWindow::TextPreviewWindow(Environment madeWith) : environment(std::move(madeWith))
{
    auto window = std::make_unique<QWidget>();
    window->setObjectName("textPreview");
    window->setWindowTitle("Text Preview");
    WindowFrame::closesWithCloseKey(*window);
    window->resize(720, 600);
    auto* column = new QVBoxLayout(window.get());
    auto* bar = new QHBoxLayout;
    field = new QLineEdit;
    field->setPlaceholderText("Find");
    field->setAccessibleName("Find");
    field->setClearButtonEnabled(true);
    bar->addWidget(field, 1);
    // Captures by reference for use inside this constructor, but the click slot outlives it and
    // therefore copies the direction.
    const auto stepButton = [&](const char* symbol, const QString& help, TextPreviewFind::Direction direction) {
        auto* button = new QToolButton;
        button->setArrowType(direction == TextPreviewFind::Direction::forward ? Qt::RightArrow : Qt::LeftArrow);
        button->setToolTip(help);
        button->setAccessibleName(help);
        button->setObjectName(symbol);
        QObject::connect(button, &QToolButton::clicked, this, [this, direction] { step(direction); });
        bar->addWidget(button);
    };
    stepButton("previousMatch", "Previous Match", TextPreviewFind::Direction::backward);
    stepButton("nextMatch", "Next Match", TextPreviewFind::Direction::forward);
    status = new QLabel;
    status->setObjectName("matchCounter");
    status->hide();
    bar->addWidget(status);
    column->addLayout(bar);
    view = new QPlainTextEdit;
    view->setReadOnly(true);
    view->setObjectName("textPreviewText");
    // Query windows with their inspector shown keep their selection to it, so the window says so.
    view->setPlaceholderText(
        "Select a result in a query window whose inspector is hidden to see its text here.");
    auto font = view->font();
    font.setPointSize(14);
    view->setFont(font);
    column->addWidget(view, 1);
    QObject::connect(field, &QLineEdit::returnPressed, this, [this] { searchFieldAction(); });
    // With a maximum of 1000 and a page step of 40, the next piece is asked for from value 920 on.
    // Scrolling fires this many times, and loadMore ignores the calls that come while a piece is
    // on its way.
    QObject::connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        const auto* scroll = view->verticalScrollBar();
        if (value >= scroll->maximum() - 2 * scroll->pageStep())
            loadMore();
    });
    // Handed over last, when the layouts have made every control a child of the window. The raw
    // pointers view, field and status are valid for as long as the base class keeps it.
    own(std::move(window));
}

TextPreviewWindow::~TextPreviewWindow()
{
    // Answers already posted to the main queue compare this number before they touch the window,
    // so they are dropped. The flag then tells a running extraction to give up.
    ++*generation;
    if (stop)
        *stop = true;
    reading.cancelAllOperations();
}

void TextPreviewWindow::didClose()
{
    // This call runs in our own slot: the window goes on a later turn.
    instance().release()->deleteLater();
}

void TextPreviewWindow::showRow(const UINode::Ptr& row, std::vector<std::string> words)
{
    // A selection moving on passes many rows: only the one it rests on is read.
    std::string asked = row->fileURL;
    // The words are part of the request's identity: the same file with other words is a new
    // request. For a.txt with "red" and "car" the key is a.txt, red and car on three lines.
    for (const auto& word : words)
        asked += '\n' + word;
    rest.ask(asked, [this, row, words = std::move(words)](const std::string&) {
        // The path is not resolved here but inside the queued operation, so the work of resolving
        // an archive member stays off the main thread. When it yields no path, the row's own is
        // used.
        load([row] { return row->resolvedPreviewURL().value_or(row->fileURL); }, words);
    });
}

void TextPreviewWindow::showFile(const std::string& path, std::vector<std::string> words)
{
    // A row still waiting out its rest would otherwise load later and replace the file asked for
    // here.
    rest.reset();
    load([path] { return path; }, std::move(words));
}

void TextPreviewWindow::load(std::function<std::string()> resolve, std::vector<std::string> words)
{
    // The matches belong to the text being left and go at once, while that text itself stays in
    // view until the answer arrives.
    find_ = {};
    showCurrent();
    words_ = std::move(words);
    // If file A is loaded as number 5 and file B then as 6, A's answer still carries 5, no longer
    // equals the counter and is dropped.
    const auto mine = ++*generation;
    if (stop)
        *stop = true;
    // A new flag for each load, since the old one stays set for the extraction it stopped. The
    // operation shares ownership, so its flag lives on after this member moves to the next.
    stop = std::make_shared<std::atomic<bool>>(false);
    loading = true;
    reading.addOperation([this, resolve = std::move(resolve), mine, weak = std::weak_ptr(generation),
                          halt = stop, extract = environment.extract] {
        const std::string path = resolve();
        std::optional<std::string> text;
        std::uint64_t next = 0;
        // Holds for extracted documents and failed reads alike: neither has a next piece, so
        // scrolling never asks for one.
        bool atEnd = true;
        if (readsInPieces(path)) {
            if (auto chunk = readTextChunk(path, 0, chunkBytes)) {
                text = std::move(chunk.value().bytes);
                next = chunk->next;
                atEnd = chunk->atEnd;
            }
        } else if (extract) {
            text = extract(path, *halt);
        }
        MainQueue::post([this, mine, weak, path, text = std::move(text), next, atEnd]() mutable {
            // Checked before any member is touched: the weak pointer is empty once the window is
            // gone, and the number differs once another load has begun.
            if (const auto alive = weak.lock(); alive && *alive == mine) {
                file_ = path;
                view->setPlaceholderText({});
                window()->setWindowTitle("Text Preview: " + QFileInfo(QString::fromStdString(path)).fileName());
                chunkArrived(std::move(text), next, atEnd, true);
            }
        });
    });
}

void TextPreviewWindow::loadMore()
{
    if (!more || loading || !file_)
        return;
    loading = true;
    const auto mine = *generation;
    // Path and offset are copied here on the main thread, so the operation reads no member that a
    // new load could be changing.
    reading.addOperation([this, path = *file_, offset = nextOffset, mine, weak = std::weak_ptr(generation)] {
        auto chunk = readTextChunk(path, offset, chunkBytes);
        MainQueue::post([this, mine, weak, chunk = std::move(chunk)]() mutable {
            const auto alive = weak.lock();
            if (!alive || *alive != mine)
                return;
            // A failed read counts as the end of the file: the text so far stays, and no further
            // piece is asked for.
            if (!chunk)
                chunkArrived(std::string(), nextOffset, true, false);
            else
                chunkArrived(std::move(chunk.value().bytes), chunk->next, chunk->atEnd, false);
        });
    });
}

void TextPreviewWindow::chunkArrived(std::optional<std::string> text, std::uint64_t next, bool atEnd, bool fresh)
{
    loading = false;
    nextOffset = next;
    more = !atEnd;
    if (fresh) {
        // A missing text is stored as well, so textContent says none and searchFor leaves the view
        // empty. Filling the field afterwards does not search again, because that happens on the
        // Return key.
        text_ = std::move(text);
        searchFor(words_);
        QStringList words;
        for (const auto& word : words_)
            words << QString::fromStdString(word);
        field->setText(words.join(' '));
        return;
    }
    if (!text || text->empty() || !text_)
        return;
    *text_ += *text;
    // The shown text grows where it ends; the marks and the current match stay.
    const auto piece = TextPreviewFind::cleanupText(*text);
    // The check starts this many bytes before the new piece, because an unbroken run may cross the
    // join. If the limit were 1000, 600 bytes at the old end and 600 at the new start would be
    // missed when looked at apart.
    const std::size_t before = std::min(cleaned.size(), TextPreviewFind::unbrokenRunBytes);
    cleaned += piece;
    if (TextPreviewFind::hasLongUnbrokenRun(std::string_view(cleaned).substr(cleaned.size() - piece.size() - before)))
        view->setWordWrapMode(QTextOption::WrapAnywhere);
    // Inserting at the end may move the view, so the reader's place is noted first and put back
    // afterwards.
    const int scrolled = view->verticalScrollBar()->value();
    QTextCursor end(view->document());
    end.movePosition(QTextCursor::End);
    end.insertText(QString::fromStdString(piece));
    view->verticalScrollBar()->setValue(scrolled);
    // The whole grown text is searched rather than the piece alone, so a word cut in two by the
    // join can be found.
    find_.extended(TextPreviewFind::search(cleaned, words_), utf16Length(*text_));
    highlight();
    // Without selecting, since moving to the current match would pull the reader away from the
    // place scrolled to.
    showCurrent(false);
}

void TextPreviewWindow::searchFieldAction()
{
    // Kept in the member, so pieces that arrive later are searched for the field's words too.
    words_ = TextPreviewFind::fieldWords(field->text().toStdString());
    searchFor(words_);
}

void TextPreviewWindow::searchFor(const std::vector<std::string>& words)
{
    view->clear();
    cleaned.clear();
    find_ = {};
    if (!text_) {
        showCurrent();
        return;
    }
    cleaned = TextPreviewFind::cleanupText(*text_);
    view->setWordWrapMode(TextPreviewFind::hasLongUnbrokenRun(cleaned) ? QTextOption::WrapAnywhere
                                                                       : QTextOption::WrapAtWordBoundaryOrAnywhere);
    view->setPlainText(QString::fromStdString(cleaned));
    find_.searched(TextPreviewFind::search(cleaned, words), utf16Length(*text_));
    highlight();
    showCurrent();
}

void TextPreviewWindow::highlight()
{
    QList<QTextEdit::ExtraSelection> marks;
    QTextCharFormat format;
    format.setBackground(QColor(255, 230, 0));
    format.setForeground(Qt::black);
    for (const auto& range : find_.foundRanges()) {
        QTextEdit::ExtraSelection mark;
        mark.cursor = QTextCursor(view->document());
        mark.cursor.setPosition(static_cast<int>(range.location));
        // A range at 10 with length 3 puts the anchor at 10 and the cursor at 13, which covers
        // units 10 to 12.
        mark.cursor.setPosition(static_cast<int>(range.location + range.length), QTextCursor::KeepAnchor);
        mark.format = format;
        marks << mark;
    }
    // Replaces the whole earlier set of marks, which is why the loop builds all of them each time.
    view->setExtraSelections(marks);
}

void TextPreviewWindow::step(TextPreviewFind::Direction direction)
{
    find_.move(direction);
    showCurrent();
}

void TextPreviewWindow::showCurrent(bool select)
{
    const auto text = find_.statusText();
    status->setText(QString::fromStdString(text));
    status->setVisible(!text.empty());
    const auto match = find_.current();
    if (!select || !match)
        return;
    QTextCursor cursor(view->document());
    cursor.setPosition(static_cast<int>(match->location));
    cursor.setPosition(static_cast<int>(match->location + match->length), QTextCursor::KeepAnchor);
    view->setTextCursor(cursor);
    view->ensureCursorVisible();
}

} // namespace tarnivo
