/*
 * Shows the start of a file's content as a text dump, or a short message instead. Each show()
 * raises a shared generation number and queues a read; its answer is displayed if the number is
 * still the same when it reaches the main thread. The same number, held weakly by the work, tells
 * whether the view still exists.
 */
#include "inspector/ui/FilePeekView.h"

#include "core/MainQueue.h"

#include <QFontDatabase>
#include <QLabel>
#include <QProgressBar>
#include <QStackedWidget>

namespace tarnivo {

FilePeekView::FilePeekView(QWidget* parent) : QScrollArea(parent)
{
    setObjectName("filePeek");
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    pages = new QStackedWidget;
    auto* spinner = new QProgressBar;
    spinner->setRange(0, 0);
    spinner->setMaximumWidth(80);
    pages->addWidget(spinner);
    dump = new QLabel;
    dump->setObjectName("filePeekDump");
    dump->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    dump->setTextInteractionFlags(Qt::TextSelectableByMouse);
    dump->setContentsMargins(8, 8, 8, 8);
    auto font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // A tenth-size step down twice over: a 10-point system font becomes 8 points.
    font.setPointSizeF(font.pointSizeF() * 0.8);
    dump->setFont(font);
    pages->addWidget(dump);
    message = new QLabel;
    message->setAlignment(Qt::AlignCenter);
    message->setForegroundRole(QPalette::PlaceholderText);
    pages->addWidget(message);
    setWidget(pages);
}

FilePeekView::~FilePeekView()
{
    ++*generation;
    queue.cancelAllOperations();
}

void FilePeekView::show(const std::string& path)
{
    path_ = path;
    const auto mine = ++*generation;
    // The spinner page comes up until a first answer has arrived; later reads leave the old
    // content in view.
    if (!content_)
        pages->setCurrentIndex(0);
    queue.addOperation([this, path, mine, weak = std::weak_ptr(generation)] {
        auto content = FilePeek::read(path);
        MainQueue::post([this, mine, weak, content = std::move(content)]() mutable {
            // `this` is used only after this test: an expired pointer means the view is gone,
            // another number that a newer show() has taken over.
            if (const auto alive = weak.lock(); alive && *alive == mine)
                showContent(std::move(content));
        });
    });
}

void FilePeekView::showContent(FilePeek::Content content)
{
    content_ = std::move(content);
    if (const auto* hex = std::get_if<FilePeek::Hex>(&*content_)) {
        dump->setText(QString::fromStdString(hex->text));
        pages->setCurrentWidget(dump);
        return;
    }
    message->setText(std::holds_alternative<FilePeek::Empty>(*content_) ? "Empty file" : "Can't read file");
    pages->setCurrentWidget(message);
}

std::string FilePeekView::shownText() const
{
    // The spinner page is no QLabel, so the cast gives null and the text is empty while the first
    // read runs.
    const auto* shown = qobject_cast<QLabel*>(pages->currentWidget());
    return shown ? shown->text().toStdString() : std::string();
}

} // namespace tarnivo
