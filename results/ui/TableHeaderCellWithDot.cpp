/*
 * Paints each section of a horizontal list header itself and keeps a small record per section for
 * its chevron. Records are found by logical index, so they stay with their column when the user
 * drags it elsewhere. Painting reads two states: Qt's sort indicator sets the title's weight and
 * the record decides the chevron, so a sort change must update both.
 */
#include "results/ui/TableHeaderCellWithDot.h"

#include "core/ui/Images.h"

#include <QPainter>

namespace tarnivo {

TableHeaderCellWithDot::TableHeaderCellWithDot(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setSectionsMovable(true);
    setHighlightSections(false);
}

void TableHeaderCellWithDot::resetCells()
{
    cells.assign(std::size_t(std::max(count(), 0)), Cell{});
    viewport()->update();
}

TableHeaderCellWithDot::Cell& TableHeaderCellWithDot::cell(int section)
{
    if (std::size_t(section) >= cells.size())
        cells.resize(std::size_t(section) + 1);
    return cells[std::size_t(section)];
}

const TableHeaderCellWithDot::Cell& TableHeaderCellWithDot::cell(int section) const
{
    // Painting is const and may ask for a section that has no cell yet; the mutable vector lets it
    // grow here, with a default cell that draws no chevron.
    if (std::size_t(section) >= cells.size())
        cells.resize(std::size_t(section) + 1);
    return cells[std::size_t(section)];
}

void TableHeaderCellWithDot::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    painter->save();
    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    if (dark)
        painter->fillRect(rect, QColor(40, 39, 50));
    const QColor line = dark ? palette().color(QPalette::Mid) : QColor(177, 177, 177);
    const QColor separator = dark ? palette().color(QPalette::Mid) : QColor(207, 207, 207);
    painter->fillRect(QRectF(rect.x(), rect.bottom(), rect.width(), 1), line);
    const double separatorX = rect.right() - (dark ? 5.5 : 0);
    painter->fillRect(QRectF(separatorX, rect.y() + 3, 1, rect.height() - 6), separator);

    QFont font = painter->font();
    // Two points smaller but at least 7: 13 gives 11, 8 gives 7. A font sized in pixels reports -1
    // and also gets 7.
    font.setPointSizeF(std::max(font.pointSizeF() - 2, 7.0));
    const bool pressed = logicalIndex == sortIndicatorSection() && isSortIndicatorShown();
    font.setWeight(pressed ? QFont::Medium : QFont::Normal);
    painter->setFont(font);
    painter->setPen(palette().color(QPalette::WindowText));
    // The 22 kept free on the right clears the chevron, which starts 20 from the edge.
    const QRect interior = rect.adjusted(4, 1, -22, 0);
    const QString title = model() ? model()->headerData(logicalIndex, orientation()).toString() : QString();
    painter->drawText(interior, Qt::AlignVCenter | Qt::AlignLeft,
                      painter->fontMetrics().elidedText(title, Qt::ElideRight, interior.width()));

    const Cell& c = cell(logicalIndex);
    if (c.shouldDrawSortIndicator) {
        const QIcon chevron = Images::loadSymbol(c.assending ? "chevron.down" : "chevron.up");
        const int side = std::min(rect.height() - 4, 12);
        chevron.paint(painter, QRect(rect.right() - 20, rect.top() + (rect.height() - side) / 2, side, side));
    }
    painter->restore();
}

} // namespace tarnivo
