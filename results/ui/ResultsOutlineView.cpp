/*
 * Turns the keyboard, pointer, scroll and paint events of a tree view into calls on its controller
 * and the controller's delegate. Key presses are matched against the delegate's actions first and
 * go to QTreeView when none applies or there is no delegate. The mouse handlers and the context
 * menu set clickedIndex around the work they start, so the controller can tell which row is meant,
 * and clear it afterwards. Scrolling makes the controller report the rows now on screen.
 */
#include "results/ui/ResultsOutlineView.h"

#include "results/ui/ResultsCellDelegate.h"
#include "results/ui/ResultsOutlineViewVC.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QTimer>

#include <optional>

namespace tarnivo {

ResultsOutlineView::ResultsOutlineView(ResultsOutlineViewVC& controller, QWidget* parent)
    : QTreeView(parent), controller(controller)
{
    setMouseTracking(true);
}

bool ResultsOutlineView::event(QEvent* event)
{
    // Tab belongs to the owner (it leaves the list), not to focus traversal.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Tab) {
        keyPressEvent(static_cast<QKeyEvent*>(event));
        return true;
    }
    return QTreeView::event(event);
}

void ResultsOutlineView::keyPressEvent(QKeyEvent* event)
{
    ResultsOutlineViewVCDelegate* delegate = controller.delegate();
    if (!delegate) {
        QTreeView::keyPressEvent(event);
        return;
    }
    if (event->modifiers() & Qt::AltModifier) {
        // The nodes come in row order, so the topmost selected row decides. Alt+Right on anything
        // but a folder falls through to the checks below, while Alt+Left is consumed either way.
        const auto selected = controller.allSelectedNodes();
        const bool folderFirst = !selected.empty() && selected.front()->kind() == UINode::Kind::folder;
        if (event->key() == Qt::Key_Right && folderFirst) {
            delegate->liveDirectoryDescend(selected.front()->fileURL);
            return;
        }
        if (event->key() == Qt::Key_Left) {
            if (folderFirst)
                delegate->liveDirectoryShowParent(selected.front()->fileURL);
            else
                delegate->sendOptionLeftToSearchField(*event);
            return;
        }
    }
    const QString text = event->text();
    const QChar first = text.isEmpty() ? QChar() : text.front();
    if (first == u' ') {
        delegate->showQuickLookPanel();
        return;
    }
    if (first == u'\r' || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        delegate->resultsDoubleClick();
        return;
    }
    if (first == u'\t' || event->key() == Qt::Key_Tab) {
        delegate->tabKeyPressedFromResultsTable();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void ResultsOutlineView::mouseMoveEvent(QMouseEvent* event)
{
    if (hoverCheck)
        hoverCheck(*this, event->position().toPoint());
    QTreeView::mouseMoveEvent(event);
}

void ResultsOutlineView::leaveEvent(QEvent* event)
{
    if (hoverCheck)
        hoverCheck(*this, std::nullopt);
    QTreeView::leaveEvent(event);
}

void ResultsOutlineView::mousePressEvent(QMouseEvent* event)
{
    // The clicked row stands for the rows acted on only while its click is handled; afterwards the
    // selection does, wherever the keyboard has moved it.
    clickedIndex = indexAt(event->position().toPoint());
    QTreeView::mousePressEvent(event);
    clickedIndex = {};
}

void ResultsOutlineView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Stays set through the delegate call, so relevantItems can pick the row under the pointer. A
    // double click on empty space gives an invalid index and does not reach the delegate.
    clickedIndex = indexAt(event->position().toPoint());
    QTreeView::mouseDoubleClickEvent(event);
    if (clickedIndex.isValid() && controller.delegate())
        controller.delegate()->resultsDoubleClick();
    clickedIndex = {};
}

void ResultsOutlineView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = controller.menu();
    if (!menu)
        return;
    clickedIndex = indexAt(event->pos());
    // exec blocks until the menu closes, so an action chosen from it still finds clickedIndex set.
    menu->exec(event->globalPos());
    clickedIndex = {};
}

void ResultsOutlineView::scrollContentsBy(int dx, int dy)
{
    // The base class moves the contents first, because the controller finds the visible rows by
    // viewport position.
    QTreeView::scrollContentsBy(dx, dy);
    controller.informNodesBecameVisible();
}

QRegion ResultsOutlineView::visualRegionForSelection(const QItemSelection&) const
{
    return viewport()->rect();
}

void ResultsOutlineView::makeFirstResponseAndSelectItem()
{
    setFocus(Qt::OtherFocusReason);
    // The view is the timer's context object, so a view destroyed within the 10 ms drops the call.
    // A selection made meanwhile is kept.
    QTimer::singleShot(10, this, [this] {
        if (!model() || !selectionModel() || selectionModel()->hasSelection())
            return;
        const QModelIndex first = model()->index(0, 0);
        if (first.isValid())
            selectionModel()->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    });
}

void ResultsOutlineView::paintEvent(QPaintEvent* event)
{
    // Declared outside the if so that it lives until the base class has painted the rows; with
    // another kind of delegate it stays empty.
    std::optional<ResultsCellDelegate::PaintPass> pass;
    if (const auto* cells = dynamic_cast<const ResultsCellDelegate*>(itemDelegate()))
        pass.emplace(*cells);
    QTreeView::paintEvent(event);
}

} // namespace tarnivo
