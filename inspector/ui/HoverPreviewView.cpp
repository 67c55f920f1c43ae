/*
 * Draws the hover preview inside a list's viewport and finds the row whose name or icon the
 * pointer is on. The box is a child of the viewport, so it floats over the rows, and an event
 * filter there puts it back in its corner on each resize. Showing content fills the one label,
 * settles the box's size, places it and raises it. The static row lookup shares no state with the
 * box.
 */
#include "inspector/ui/HoverPreviewView.h"

#include "results/Column.h"
#include "results/ui/QtIconSource.h"
#include "results/ui/ResultsCellDelegate.h"
#include "results/ui/ResultsItemModel.h"
#include "results/ui/ResultsOutlineView.h"

#include <QAbstractScrollArea>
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
        // One label serves both kinds, so each branch clears the other's content and sets
        // alignment and fixed size anew.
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
    // place() reckons from the box's own width and height, so the new size must be settled first.
    adjustSize();
    place();
    QFrame::show();
    raise();
}

QString HoverPreviewView::shownText() const
{
    // isHidden() speaks of the box alone: the text is given even while the window around it is not
    // on screen.
    return isHidden() ? QString() : content->text();
}

void HoverPreviewView::place()
{
    const auto area = list.viewport()->rect();
    // QRect::right() is one less than the width: in a viewport 400 wide, a box 200 wide goes to x
    // = 399 - 200 - 10 = 189.
    move(area.right() - width() - 10, area.bottom() - height() - 10);
}

bool HoverPreviewView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == list.viewport() && event->type() == QEvent::Resize)
        place();
    return QFrame::eventFilter(watched, event);
}

UINode::Ptr HoverPreviewView::pointedRow(const ResultsOutlineView& list, QPoint pointer,
                                         const std::function<UINode::Ptr(const QModelIndex&)>& node)
{
    if (!list.viewport()->rect().contains(pointer))
        return nullptr;
    const QModelIndex at = list.indexAt(pointer);
    if (!at.isValid())
        return nullptr;
    // The name's cell, or the first one where it spans the row; only its icon and its text count.
    const QModelIndex first = at.siblingAtColumn(0);
    const QModelIndex name =
        first.data(ResultsItemModel::wideRowRole).toBool() ? first : at.siblingAtColumn(int(Column::name));
    const auto parts = ResultsCellDelegate::nameParts(name, list.visualRect(name), list.font(), &list);
    if (!parts.text.contains(pointer) && !parts.icon.contains(pointer))
        return nullptr;
    return node(name);
}

} // namespace tarnivo
