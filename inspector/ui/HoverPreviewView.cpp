#include "inspector/ui/HoverPreviewView.h"

#include "results/ui/QtIconSource.h"
#include "results/ui/ResultsOutlineView.h"

#include <QAbstractScrollArea>
#include <QCursor>
#include <QEvent>
#include <QFontDatabase>
#include <QLabel>
#include <QVBoxLayout>

namespace tarnivo {

HoverPreviewView::HoverPreviewView(QAbstractScrollArea& list) : QFrame(list.viewport()), list(list)
{
    setObjectName("hoverPreview");
    setFrameShape(QFrame::Box);
    setStyleSheet("#hoverPreview { border: 1px solid lightgray; background: palette(base); }");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    content = new QLabel(this);
    content->setAlignment(Qt::AlignCenter);
    content->setWordWrap(true);
    layout->addWidget(content);
    list.viewport()->installEventFilter(this);
    hide();
}

void HoverPreviewView::show(const HoverPreview::Content& shown)
{
    using Kind = HoverPreview::Content::Kind;
    if (shown.kind == Kind::none) {
        hide();
        return;
    }
    if (shown.kind == Kind::text) {
        content->setPixmap({});
        content->setFont(QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont));
        content->setText(QString::fromStdString(shown.text).left(textCharacters).trimmed());
        content->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        content->setFixedSize(256, 128);
    } else {
        const auto* image = qtRowImage(shown.image);
        content->setText({});
        content->setAlignment(Qt::AlignCenter);
        content->setFixedSize(128, 128);
        content->setPixmap(image ? image->icon.pixmap(128) : QPixmap());
    }
    adjustSize();
    place();
    QFrame::show();
    raise();
}

QString HoverPreviewView::shownText() const
{
    return isHidden() ? QString() : content->text();
}

void HoverPreviewView::place()
{
    const auto area = list.viewport()->rect();
    move(area.right() - width() - 10, area.bottom() - height() - 10);
}

bool HoverPreviewView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == list.viewport() && event->type() == QEvent::Resize)
        place();
    return QFrame::eventFilter(watched, event);
}

UINode::Ptr HoverPreviewView::pointedRow(ResultsOutlineView& list,
                                         const std::function<UINode::Ptr(const QModelIndex&)>& node)
{
    const QPoint at = list.viewport()->mapFromGlobal(QCursor::pos());
    if (!list.viewport()->rect().contains(at))
        return nullptr;
    const QModelIndex index = list.indexAt(at).siblingAtColumn(0);
    if (!index.isValid())
        return nullptr;
    // The icon and the name, not the rest of the cell.
    const QRect cell = list.visualRect(index);
    const int icon = list.iconSize().isValid() ? list.iconSize().width() : 16;
    const int name = list.fontMetrics().horizontalAdvance(index.data(Qt::DisplayRole).toString());
    if (at.x() > cell.left() + icon + 8 + name)
        return nullptr;
    return node(index);
}

} // namespace tarnivo
