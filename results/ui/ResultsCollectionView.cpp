/*
 * Shows the results as a grid of icons with names and detail lines, and handles clicks, keys,
 * drags and the icon size for it. Item n of the grid is top-level row n of the item model, and the
 * selection lives in a selection model passed in from outside, so the view holds neither rows nor
 * a selection of its own. When the item model applies a display, the controller has the view run
 * `relayout`, which prepares the frames that painting, hit testing and arrow keys then read.
 * Scrolling, resizing and relayout emit `visibleAreaChanged`, which starts a short timer, and when
 * that fires the visible nodes are reported to the node model.
 */
#include "results/ui/ResultsCollectionView.h"

#include "query/DAZDateFormatter.h"
#include "results/UINodeIconCache.h"
#include "results/UINodeModel.h"
#include "results/ui/QtIconSource.h"
#include "results/ui/ResultsItemModel.h"
#include "results/ui/SmallControls.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextDocument>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <utility>
#include <cmath>

namespace tarnivo {

namespace {

using Model = ResultsCollectionModel;

// The layout model works in GridRect and the painter in QRectF; these two carry the same numbers
// across without rounding.
QRectF qt(const GridRect& r) { return {r.x, r.y, r.width, r.height}; }
GridRect grid(const QRectF& r) { return {r.x(), r.y(), r.width(), r.height()}; }

// `itemParts` measures with this font and `paintItem` draws with it, so the height set aside for
// the name fits the text drawn. The same holds for `detailFont`; a size changed anywhere else
// would break that match.
QFont nameFont(const QWidget& widget)
{
    QFont font = widget.font();
    font.setPointSizeF(11);
    return font;
}
QFont detailFont(const QWidget& widget)
{
    QFont font = widget.font();
    font.setPointSizeF(9);
    return font;
}

} // namespace

ResultsCollectionView::ResultsCollectionView(ResultsCollectionModel& model, ResultsItemModel& items,
                                             QItemSelectionModel& selection, QWidget* parent)
    : QAbstractScrollArea(parent), model(model), items(items), rowSelection(selection)
{
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(false);
    // The scroll bar's value is a y position in the content, so one step moves the grid by 20
    // units of the layout.
    verticalScrollBar()->setSingleStep(20);
    // Fetched once, since `paintItem` passes it to `itemImage` for each item it paints.
    documentIcon = UINodeIconCache::shared()->source().iconForFileType("");
}

QModelIndex ResultsCollectionView::indexOf(std::size_t item) const
{
    return items.index(static_cast<int>(item), 0);
}

// Gives nothing when the current index is a child row: the grid shows top-level rows only, and a
// child's row number counts within its parent, so it would point at the wrong item.
std::optional<std::size_t> ResultsCollectionView::currentItem() const
{
    const QModelIndex current = rowSelection.currentIndex();
    if (!current.isValid() || current.parent().isValid())
        return std::nullopt;
    return static_cast<std::size_t>(current.row());
}

// Child rows can be selected in the shared selection model; they are dropped here, so this can be
// empty although something is selected.
std::vector<std::size_t> ResultsCollectionView::selection() const
{
    std::vector<std::size_t> selected;
    for (const QModelIndex& index : ResultsItemModel::selectedRows(rowSelection.selection()))
        if (!index.parent().isValid())
            selected.push_back(static_cast<std::size_t>(index.row()));
    return selected;
}

// A row without a node is skipped, so the result can be shorter than `selection()` and its
// positions need not match.
std::vector<UINode::Ptr> ResultsCollectionView::selectedNodes() const
{
    std::vector<UINode::Ptr> nodes;
    for (std::size_t item : selection())
        if (auto node = items.sharedNode(indexOf(item)))
            nodes.push_back(std::move(node));
    return nodes;
}

// Gathers the items into one QItemSelection, so the selection model changes in a single step. The
// last item chosen becomes current, which makes it the anchor for Shift and the start for arrow
// keys. An empty list clears the selection but leaves the current index where it was.
void ResultsCollectionView::setSelection(const std::vector<std::size_t>& chosen)
{
    QItemSelection next;
    for (std::size_t item : chosen)
        next.select(indexOf(item), indexOf(item));
    rowSelection.select(next, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (!chosen.empty())
        rowSelection.setCurrentIndex(indexOf(chosen.back()), QItemSelectionModel::NoUpdate);
}

void ResultsCollectionView::relayout()
{
    const QSize size = viewport()->size();
    // Comes first, because the content height used for the scroll range below is that of the new
    // layout.
    model.layout.prepare(static_cast<std::size_t>(items.rowCount()), size.width(), size.height());
    verticalScrollBar()->setPageStep(size.height());
    // The largest scroll value puts the end of the content at the bottom of the viewport: content
    // 1500 high in a viewport of 600 gives 0 to 900. Content shorter than the viewport gives 0, so
    // nothing scrolls. A range change can show or hide the scroll bar, which resizes the viewport
    // and leads back here through `resizeEvent`.
    verticalScrollBar()->setRange(0, std::max(0, static_cast<int>(model.layout.contentHeight()) - size.height()));
    viewport()->update();
    emit visibleAreaChanged();
}

// In content coordinates, the ones item frames use: the viewport's size, moved down by the scroll
// value.
GridRect ResultsCollectionView::visibleBounds() const
{
    return {0, static_cast<double>(verticalScrollBar()->value()), static_cast<double>(viewport()->width()),
            static_cast<double>(viewport()->height())};
}

// The scroll bar clamps the value to its range, so callers may pass a position above the top or
// past the end.
void ResultsCollectionView::scrollToY(double y) { verticalScrollBar()->setValue(static_cast<int>(std::lround(y))); }

bool ResultsCollectionView::windowIsKey() const { return isActiveWindow(); }

void ResultsCollectionView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

// The pixels are not shifted by the distance scrolled; the whole viewport is repainted, as
// `paintEvent` works out its offset from the scroll value anyway.
void ResultsCollectionView::scrollContentsBy(int, int)
{
    viewport()->update();
    emit visibleAreaChanged();
}

bool ResultsCollectionView::event(QEvent* event)
{
    // Tab is the grid's key (it goes to the query field), not focus traversal.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Tab) {
        keyPressEvent(static_cast<QKeyEvent*>(event));
        return true;
    }
    // The pill's colour follows the window's key state without a reload.
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate)
        viewport()->update();
    return QAbstractScrollArea::event(event);
}

void ResultsCollectionView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    const GridRect bounds = visibleBounds();
    // From here on items are drawn at their content coordinates. With a scroll value of 300, a
    // frame at y 320 appears 20 below the top of the viewport.
    painter.translate(0, -bounds.y);
    for (std::size_t item : model.layout.itemsIn(bounds))
        paintItem(painter, item, *model.layout.frameOfItem(item));
}

void ResultsCollectionView::paintItem(QPainter& painter, std::size_t item, const GridRect& frame)
{
    // Between the parts of a long insertion the rows may be fewer than the items laid out.
    const QModelIndex index = indexOf(item);
    // No node means no row behind this item at the moment, so its place stays blank until a later
    // paint.
    const UINode* node = ResultsItemModel::nodeOf(index);
    if (!node)
        return;
    const bool isSelected = rowSelection.isSelected(index);
    const QFontMetricsF nameMetrics(nameFont(*this)), detailMetrics(detailFont(*this));
    const double lineHeight = detailMetrics.height();
    const auto [image, label] = itemParts(frame);

    const auto cache = UINodeIconCache::shared();
    const ImageRef ref = Model::itemImage(*node, cache->folderIconFullSize, documentIcon);
    const QPalette& colours = palette();
    const QColor unemphasized = colours.color(QPalette::Inactive, QPalette::Highlight).lighter(130);
    // An image that is not a Qt one leaves the picture area empty; the name and the lines below
    // are still drawn.
    if (const auto* qtImage = qtRowImage(ref)) {
        const int side = static_cast<int>(std::min(image.width(), image.height()));
        const QPixmap pixmap = qtImage->icon.pixmap(QSize(side, side), devicePixelRatioF());
        // The icon may come back in another size or shape than asked for, so it is fitted to the
        // area with its proportions kept and then centred. In an area of 128 by 100, a pixmap of
        // 100 by 80 is shown at 125 by 100. The device-independent size is used so that a denser
        // screen does not double the result.
        const QSizeF shown = pixmap.deviceIndependentSize().scaled(image.size(), Qt::KeepAspectRatio);
        const QRectF target(image.center() - QPointF(shown.width() / 2, shown.height() / 2), shown);
        if (isSelected) {
            // Cut to the item's frame, so the highlight can't run into a neighbour.
            const QRectF highlight =
                qt(Model::imageHighlightRect(shown.width(), shown.height(), grid(image))).intersected(qt(frame));
            QPainterPath path;
            path.addRoundedRect(highlight, 8, 8);
            painter.fillPath(path, unemphasized);
        }
        painter.drawPixmap(target, pixmap, pixmap.rect());
    }

    // The name, with its pill when selected.
    const QString name = nameMetrics.elidedText(QString::fromStdString(node->displayName()), Qt::ElideMiddle,
                                                label.width() - 12);
    // Three outcomes: no pill, a pill in the active highlight colour with highlighted text, or a
    // paler pill that keeps the ordinary text colour.
    const auto style = Model::selectionStyle(isSelected, windowIsKey());
    QColor nameColour = colours.color(QPalette::Text);
    if (style != Model::SelectionStyle::none) {
        // Measured from the shortened name, so the pill fits the text actually shown.
        const QRectF pill = qt(Model::namePill(grid(label), nameMetrics.horizontalAdvance(name)));
        QPainterPath path;
        path.addRoundedRect(pill, 4, 4);
        painter.fillPath(path, style == Model::SelectionStyle::emphasized
                                   ? colours.color(QPalette::Active, QPalette::Highlight)
                                   : unemphasized);
        if (style == Model::SelectionStyle::emphasized)
            nameColour = colours.color(QPalette::Active, QPalette::HighlightedText);
    }
    painter.setFont(nameFont(*this));
    painter.setPen(nameColour);
    painter.drawText(label, Qt::AlignCenter, name);

    // Size and kind, the two dates, the label colours.
    static thread_local const DAZDateFormatter dates(DateFormatStyle::mediumStyle, DateFormatStyle::shortStyle);
    painter.setFont(detailFont(*this));
    painter.setPen(colours.color(QPalette::PlaceholderText));
    const std::string lines[] = {Model::lineOne(*node), Model::stringLineTwo(*node, dates),
                                 Model::stringLineThree(*node, dates)};
    double y = label.bottom();
    // An empty line still takes its height, so the lines after it and the label dots sit at the
    // same level in each item.
    for (const auto& line : lines) {
        const QRectF rect(frame.x, y, frame.width, lineHeight);
        painter.drawText(rect, Qt::AlignCenter,
                         detailMetrics.elidedText(QString::fromStdString(line), Qt::ElideRight, rect.width()));
        y += lineHeight;
    }
    const QString dots = FileLabelColorText::attrStringForColors(node->state()->labelColors);
    if (!dots.isEmpty()) {
        QTextDocument line;
        // A text document has a margin by default, which would push the dots down and out of the
        // height reserved for them.
        line.setDocumentMargin(0);
        line.setHtml(dots);
        line.setTextWidth(frame.width);
        // The document draws from its own origin, so the painter is moved there and back; without
        // the restore the next item would be drawn at a shifted place.
        painter.save();
        painter.translate(frame.x, y);
        line.drawContents(&painter, QRectF(0, 0, frame.width, line.size().height()));
        painter.restore();
    }
}

// Splits a frame from top to bottom: the image takes what the text leaves. The text is one name
// line, four detail lines (three of text, one of dots) and 4 for gaps. With a name height of 14
// and a detail height of 11 that is 62, so a frame 190 high gets an image of 128 and a label from
// 130 to 144. The image is kept at least 16 high, so in a very low frame the text runs past the
// bottom.
ResultsCollectionView::ItemParts ResultsCollectionView::itemParts(const GridRect& frame) const
{
    const double nameHeight = QFontMetricsF(nameFont(*this)).height();
    const double textHeight = nameHeight + 4 * QFontMetricsF(detailFont(*this)).height() + 4;
    const QRectF image(frame.x, frame.y, frame.width, std::max(16.0, frame.height - textHeight));
    return {image, QRectF(frame.x, image.bottom() + 2, frame.width, nameHeight)};
}

std::optional<std::size_t> ResultsCollectionView::itemAt(QPoint viewportPoint) const
{
    // A 1 by 1 rectangle in content coordinates, so the same lookup serves for hit testing and for
    // painting.
    const GridRect point{static_cast<double>(viewportPoint.x()), viewportPoint.y() + visibleBounds().y, 1, 1};
    const auto items = model.layout.itemsIn(point);
    return items.empty() ? std::nullopt : std::optional(items.front());
}

void ResultsCollectionView::mousePressEvent(QMouseEvent* event)
{
    using Flags = QItemSelectionModel;
    // Stored before any early return, since `mouseMoveEvent` measures the drag distance from it.
    pressPosition = event->position().toPoint();
    const auto item = itemAt(pressPosition);
    if (!item) {
        // Only the selection goes; the current index stays, so a later Shift press still ranges
        // from it.
        rowSelection.clearSelection();
        return;
    }
    const QModelIndex index = indexOf(*item);
    // Shift selects from the current item, which stays where the range starts.
    if (const auto anchor = currentItem(); (event->modifiers() & Qt::ShiftModifier) && anchor) {
        // The two ends are put in order first, as the anchor can lie on either side. With the
        // anchor at 7, a press on 3 selects 3 to 7, and a following one on 9 selects 7 to 9.
        rowSelection.select(
            QItemSelection(indexOf(std::min(*anchor, *item)), indexOf(std::max(*anchor, *item))),
            Flags::ClearAndSelect | Flags::Rows);
        return;
    }
    // A plain press on an item that is already selected changes nothing in the selection;
    // otherwise dragging several items, or opening the context menu on them, would first reduce
    // them to one.
    if (event->modifiers() & Qt::ControlModifier)
        rowSelection.select(index, Flags::Toggle | Flags::Rows);
    else if (!rowSelection.isSelected(index))
        rowSelection.select(index, Flags::ClearAndSelect | Flags::Rows);
    // NoUpdate moves only the anchor, leaving the selection made above as it is.
    rowSelection.setCurrentIndex(index, Flags::NoUpdate);
}

// Waits until the pointer is the platform's drag distance away from the press, so a slightly shaky
// click is not taken for a drag. A press on blank space has cleared the selection, so dragging
// from there does nothing.
void ResultsCollectionView::mouseMoveEvent(QMouseEvent* event)
{
    if ((event->buttons() & Qt::LeftButton) &&
        (event->position().toPoint() - pressPosition).manhattanLength() >=
            QApplication::startDragDistance() &&
        !selection().empty())
        startDrag();
}

void ResultsCollectionView::contextMenuEvent(QContextMenuEvent* event)
{
    if (contextMenu)
        contextMenu->exec(event->globalPos());
}

// The callback is not told which item was hit; it goes by the selection, which the first press of
// the double click has already updated.
void ResultsCollectionView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (itemAt(event->position().toPoint()) && window.resultsDoubleClick)
        window.resultsDoubleClick();
}

void ResultsCollectionView::startDrag()
{
    QList<QUrl> urls;
    // `fileURL` is treated as a local path here and turned into a file URL.
    for (const auto& node : selectedNodes())
        urls.push_back(QUrl::fromLocalFile(QString::fromStdString(node->fileURL)));
    auto* data = new QMimeData;
    data->setUrls(urls);
    // Must be on the heap: Qt deletes the drag object once the drag is over, and the drag object
    // owns the data set on it. `exec` returns only when the drag has ended.
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction);
}

// Turns the Qt event into a character and an arrow, lets `keyDown` choose the action from those,
// the item count and whether anything is selected, and then carries that action out.
void ResultsCollectionView::keyPressEvent(QKeyEvent* event)
{
    Model::Arrow arrow = Model::Arrow::none;
    switch (event->key()) {
    case Qt::Key_Up: arrow = Model::Arrow::up; break;
    case Qt::Key_Down: arrow = Model::Arrow::down; break;
    case Qt::Key_Left: arrow = Model::Arrow::left; break;
    case Qt::Key_Right: arrow = Model::Arrow::right; break;
    default: break;
    }
    // Return and Enter both count as 13 and Tab as 9, whatever text the event carries. Other keys
    // give their first code point, and a key without text leaves this empty.
    std::optional<char32_t> character;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        character = 13;
    else if (event->key() == Qt::Key_Tab)
        character = 9;
    else if (!event->text().isEmpty())
        character = event->text().toUcs4().value(0);
    const std::size_t count = model.layout.itemCount();
    const auto selected = selection();
    const auto key = Model::keyDown(character, arrow, !selected.empty(), count);
    // The window's callbacks may be unset; such an action then does nothing.
    auto call = [](const std::function<void()>& f) {
        if (f)
            f();
    };
    switch (key.action) {
    case Model::KeyAction::ignore: break;
    case Model::KeyAction::toggleQuickLook: call(window.toggleQuickLook); break;
    case Model::KeyAction::doubleClickAction: call(window.resultsDoubleClick); break;
    case Model::KeyAction::focusQueryField: call(window.focusQueryField); break;
    case Model::KeyAction::select:
        setSelection({key.item});
        break;
    case Model::KeyAction::standard: {
        // Arrow navigation from the current item, else the last selected one; other keys are not the grid's.
        if (arrow == Model::Arrow::none)
            return QAbstractScrollArea::keyPressEvent(event);
        // Worked out for the viewport as it is now, and signed so that a step up can be negative
        // and fall below zero.
        const auto perRow = static_cast<std::ptrdiff_t>(
            model.layout.calcLayout(count, viewport()->width(), viewport()->height()).itemsPerRow);
        // Indexed by the value of `arrow`, so the order has to follow that enum: none, up, down,
        // left, right. With 4 items per row, down from item 5 goes to 9 and up to 1; left and
        // right run on across the ends of rows.
        const std::ptrdiff_t steps[] = {0, -perRow, perRow, -1, 1};
        const auto next = static_cast<std::ptrdiff_t>(currentItem().value_or(selected.back())) +
                          steps[static_cast<int>(arrow)];
        // A step outside the grid is dropped, not clamped: with 8 items, down from item 5 would be
        // 9, and the selection stays.
        if (next >= 0 && next < static_cast<std::ptrdiff_t>(count)) {
            setSelection({static_cast<std::size_t>(next)});
            const auto frame = *model.layout.frameOfItem(static_cast<std::size_t>(next));
            const GridRect visible = visibleBounds();
            // Scrolls only if the item is partly out of view, and only as far as needed plus the
            // inset. For a frame at y 550 and 190 high in an unscrolled viewport of 600, the new
            // position is 140 plus the inset.
            if (frame.y < visible.y)
                scrollToY(frame.y - ResultsCollectionLayout::inset);
            else if (frame.y + frame.height > visible.y + visible.height)
                scrollToY(frame.y + frame.height + ResultsCollectionLayout::inset - visible.height);
        }
        break;
    }
    }
}

ResultsCollectionVC::ResultsCollectionVC(ResultsItemModel& items, QItemSelectionModel& selection,
                                         std::weak_ptr<UINodeModel> nodeModel, DefaultsStore& defaults,
                                         QWidget* parent)
    : QWidget(parent), items(items), nodeModel(std::move(nodeModel)), defaults(defaults),
      collectionModel(defaults), view(new ResultsCollectionView(collectionModel, items, selection, this)),
      slider(new QSlider(Qt::Horizontal, this))
{
    view->window.resultsDoubleClick = [this] { resultsDoubleClickAction(); };
    connect(&items, &ResultsItemModel::displayApplied, this, &ResultsCollectionVC::displayChanged);
    // A row's new state, and the selection made here or in the list, show at the next paint.
    connect(&items, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& first) {
        // Changes to child rows need no repaint, as the grid doesn't show them.
        if (!first.parent().isValid())
            view->viewport()->update();
    });
    connect(&selection, &QItemSelectionModel::selectionChanged, view->viewport(),
            qOverload<>(&QWidget::update));
    slider->setRange(minimumIconSize, maximumIconSize);
    // Range and value are set before `valueChanged` is connected; otherwise this first value would
    // run `sizeSliderAction` and be written to the defaults.
    slider->setValue(static_cast<int>(collectionModel.layout.cellWidth()));
    slider->setFixedWidth(120);
    slider->setAccessibleName("Icon size");
    connect(slider, &QSlider::valueChanged, this, &ResultsCollectionVC::sizeSliderAction);
    checkTimer.setSingleShot(true);
    checkTimer.setInterval(200);
    connect(&checkTimer, &QTimer::timeout, this, &ResultsCollectionVC::visibleItemsCheck);
    connect(view, &ResultsCollectionView::visibleAreaChanged, this, &ResultsCollectionVC::scheduleVisibleItemsCheck);
    // The viewport takes its size only once the view is shown and its scroll bar settled.
    connect(view, &ResultsCollectionView::visibleAreaChanged, this, &ResultsCollectionVC::pinSizeSliderToVisibleArea);
    // `displayChanged` shows it once there are rows.
    slider->hide();
}

void ResultsCollectionVC::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    view->setGeometry(rect());
    pinSizeSliderToVisibleArea();
}

void ResultsCollectionVC::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Catches up on a display that changed while the grid was hidden. The exchange clears the
    // flag, so the layout is redone once however many changes came in between.
    if (std::exchange(displayStale, false))
        reloadDataKeepingSelection();
    scheduleVisibleItemsCheck();
}

void ResultsCollectionVC::pinSizeSliderToVisibleArea()
{
    // Over the top right of the visible area, not scrolling with the items.
    const QRect area = view->viewport()->geometry();
    // With a viewport 800 wide and a slider of 120, x is 674. A visible scroll bar narrows the
    // viewport, and the slider moves left with it.
    slider->move(area.x() + area.width() - 6 - slider->width(), area.top() + 3);
    // The view is a sibling widget filling the same area, so the slider has to be above it to be
    // seen and clicked.
    slider->raise();
}

void ResultsCollectionVC::displayChanged(bool morePartsFollow)
{
    // The parts of a long insertion are laid out once, after the last: each layout reloads the grid.
    if (morePartsFollow)
        return;
    const auto model = nodeModel.lock();
    slider->setVisible(items.rowCount() > 0);
    // A hidden grid isn't laid out; the flag leaves that to `showEvent`.
    if (isHidden()) {
        displayStale = true;
        return;
    }
    reloadDataKeepingSelection();
    if (model)
        model->lastVisibleNodes.clear();
    scheduleVisibleItemsCheck();
}

void ResultsCollectionVC::reloadDataKeepingSelection()
{
    // The selection is the item model's: it moved with the rows already.
    view->relayout();
}

// A running timer is not restarted, so continuous scrolling can't put the check off forever.
// Requests at 0, 50 and 190 ms lead to one check at about 200 ms.
void ResultsCollectionVC::scheduleVisibleItemsCheck()
{
    if (!checkTimer.isActive())
        checkTimer.start();
}

void ResultsCollectionVC::recheckVisibleItemsAfterSearch()
{
    if (const auto model = nodeModel.lock())
        model->lastVisibleNodes.clear();
    scheduleVisibleItemsCheck();
}

void ResultsCollectionVC::visibleItemsCheck()
{
    const auto model = nodeModel.lock();
    // A window has no handle until its native window exists, and the pixel ratio below is read
    // from it. No retry is set up here; the next show, scroll or relayout schedules another check.
    if (!model || !window()->windowHandle())
        return;
    const auto report = collectionModel.visibleItemsCheck(
        collectionModel.layout.itemsIn(view->visibleBounds()), model->displayItems(),
        window()->windowHandle()->devicePixelRatio(), isVisible(), defaults);
    // The thumbnail size and scale are stored before the nodes are reported, so the model already
    // has them when it handles the call.
    model->thumbnailPointSize = report.thumbnailPointSize;
    model->thumbnailScale = report.thumbnailScale;
    model->nodesBecameVisible(report.nodes, report.upcoming, report.hint);
}

std::vector<UINode::Ptr> ResultsCollectionVC::selectedItems() const
{
    return view->selectedNodes();
}

void ResultsCollectionVC::makeFirstResponseAndSelectItem()
{
    view->setFocus();
    // Keeps a selection that already exists, and selects the first item only if there is one.
    if (view->selection().empty() && collectionModel.layout.itemCount() > 0)
        view->setSelection({0});
}

void ResultsCollectionVC::returnKeyPressed()
{
    const auto model = nodeModel.lock();
    if (!model)
        return;
    // The node comes from the displayed items, not from the selection. Closing is considered only
    // after a node was really handed to `openNode`.
    if (const auto node = ResultsCollectionModel::nodeOpenedByReturn(model->displayItems()); node && openNode) {
        openNode(node);
        if (closeSearchWindowAfterOpeningIfPreferred)
            closeSearchWindowAfterOpeningIfPreferred();
    }
}

// Serves both the double click and the key action of that name; without a selection it passes on
// to the window's Return action.
void ResultsCollectionVC::resultsDoubleClickAction()
{
    const auto& call = view->selection().empty() ? windowReturnKeyPressed : openSelectedResults;
    if (call)
        call();
}

void ResultsCollectionVC::sizeSliderAction(int value)
{
    // Must be captured before the icon size changes, as it describes the old layout.
    const auto anchor = collectionModel.captureResizeAnchor(view->visibleBounds(), view->selection());
    defaults.set(ResultsCollectionLayout::iconSizeKey, static_cast<double>(value));
    collectionModel.layout.setIconSize(value);
    reloadDataKeepingSelection();
    // Runs after the relayout, because both the new content height and the scroll range that
    // limits the position come from it. Without an anchor the scroll value stays, within the new
    // range.
    if (anchor)
        if (const auto y = collectionModel.restoredScrollY(*anchor, view->viewport()->height(), 0, 0,
                                                           collectionModel.layout.contentHeight()))
            view->scrollToY(*y);
}

} // namespace tarnivo
