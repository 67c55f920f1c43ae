/*
 * Paints the cells of the results list. paint() draws the style's panel, sets the clip and the
 * list font on the painter, and passes the cell to a method for its column. Those methods read
 * their values from the model's roles and the shared scales, which relate a size or rank to the
 * highest one. nameParts() works out where icon and name go, and paintStyledText() draws the name
 * with its highlights. The text size comes from one place, so fonts and row height change
 * together.
 */
#include "results/ui/ResultsCellDelegate.h"

#include "core/Preferences.h"
#include "core/ui/Images.h"
#include "results/ResultCellRules.h"
#include "results/ui/QtIconSource.h"
#include "results/ui/ResultsItemModel.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QTreeView>

#include <cmath>

namespace tarnivo {

namespace {

QString utf16(const std::string& text)
{
    return QString::fromStdString(text);
}

// A UTF-8 offset of a styled text as an offset into its UTF-16 form.
int utf16Offset(const std::string& text, std::size_t byteOffset)
{
    // Converts the bytes before the offset and counts the resulting units. In "éab" the byte
    // offset 3 becomes 2, since "é" takes two bytes but one unit. Offsets past the end count as
    // the end.
    return int(QString::fromUtf8(text.data(), qsizetype(std::min(byteOffset, text.size()))).size());
}

QColor textColor(const QStyleOptionViewItem& option)
{
    return option.palette.color(option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text);
}

} // namespace

ResultsCellDelegate::ResultsCellDelegate(const ResultScales& scales, const DefaultsStore& defaults, QObject* parent)
    : QStyledItemDelegate(parent), scales(scales), defaults(defaults)
{
}

int ResultsCellDelegate::textSize() const
{
    // A size set here wins over the stored preference, for the row height as well as for the font.
    if (passTextSize)
        return *passTextSize;
    // A stored size below 1 point would give rows without text.
    return int(std::max<std::int64_t>(Preferences::integer(Preferences::Keys::listTextSize, defaults), 1));
}

int ResultsCellDelegate::rowHeight() const
{
    // The font size is in pixels too, so a size of 13 gives rows 18 pixels high.
    return textSize() + 5;
}

QSize ResultsCellDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The base class supplies the width alone. The height ignores the cell's content, so every row
    // gets the same one.
    return {QStyledItemDelegate::sizeHint(option, index).width(), rowHeight()};
}

QFont ResultsCellDelegate::listFont(const QStyleOptionViewItem& option) const
{
    QFont font = option.font;
    font.setPixelSize(textSize());
    return font;
}

QColor ResultsCellDelegate::tierColor(int tier)
{
    static const QColor colors[5] = {QColor(0x5c, 0xb8, 0x5c), QColor(0x3d, 0x9b, 0xd6), QColor(0xe0, 0xb0, 0x2e),
                                     QColor(0xe8, 0x7a, 0x2c), QColor(0xd6, 0x3c, 0x3c)};
    // Tiers outside the table take the nearest end, so 7 gives the same colour as 4.
    return colors[std::clamp(tier, 0, 4)];
}

std::string ResultsCellDelegate::dateText(std::int64_t seconds, double width) const
{
    // Zero stands for a missing date, so the first second of 1970 cannot be shown as one.
    if (seconds == 0)
        return "--";
    const auto styles = ResultCells::dateStylesForWidth(width);
    // One slot per pair of styles, filled on first use and then reused while painting. Date style
    // 2 with time style 3 gives slot 13. Pairs keep separate slots as long as the time style stays
    // below 5.
    auto& formatter = formatters[std::size_t(styles.date) * 5 + std::size_t(styles.time)];
    if (!formatter)
        formatter = std::make_unique<DAZDateFormatter>(styles.date, styles.time);
    return formatter->dateToString(Date(seconds));
}

QPixmap ResultsCellDelegate::tinted(const QPixmap& icon, QColor color)
{
    QImage image(icon.size(), QImage::Format_ARGB32_Premultiplied);
    // Set before the painter is created, so the icon drawn at 0, 0 covers the image pixel for
    // pixel on scaled screens too.
    image.setDevicePixelRatio(icon.devicePixelRatio());
    image.fill(color);
    QPainter painter(&image);
    // This step cuts the flat colour to the icon's shape by taking over its transparency.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationAtop);
    painter.drawPixmap(0, 0, icon);
    // The second pass keeps the darker value of each channel. A white part of the icon takes the
    // full tint, while black lines stay black.
    painter.setCompositionMode(QPainter::CompositionMode_Darken);
    painter.drawPixmap(0, 0, icon);
    painter.end();
    return QPixmap::fromImage(image);
}

void ResultsCellDelegate::paintStyledText(QPainter& painter, const QRect& rect, const StyledText& styled,
                                          const QPalette& palette, bool selected)
{
    QFont font = painter.font();
    // nameParts() measures the name with this same size, so the two have to stay in step.
    font.setPixelSize(int(styled.fontSize));
    const QFontMetricsF metrics(font);
    const QString full = utf16(styled.text);
    const QString shown =
        styled.truncatesTail ? metrics.elidedText(full, Qt::ElideRight, rect.width()) : full;

    QTextLayout layout(shown, font);
    QList<QTextLayout::FormatRange> formats;
    struct Span {
        int from, to;
    };
    std::vector<Span> strikes;
    for (const auto& run : styled.runs) {
        // Runs refer to the full text, but the shown text may have been cut. If "archive.zip" is
        // shown as five units, a run from 2 to 7 becomes 2 to 5, and one from 7 to 11 becomes
        // empty and is skipped below.
        const int from = std::min(utf16Offset(styled.text, run.location), int(shown.size()));
        const int to = std::min(utf16Offset(styled.text, run.location + run.length), int(shown.size()));
        if (to <= from)
            continue;
        QTextCharFormat format;
        if (run.selectedTextBackground)
            format.setBackground(palette.color(QPalette::Highlight));
        if (run.selectedTextForeground)
            format.setForeground(palette.color(QPalette::HighlightedText));
        if (run.underline)
            format.setFontUnderline(true);
        // Collected for drawing by hand after the text instead of being set on the format, because
        // the line has a colour of its own.
        if (run.strikeThrough)
            strikes.push_back({from, to});
        formats.append({from, to - from, format});
    }
    layout.setFormats(formats);
    layout.beginLayout();
    // One line is laid out and no more, so a name that is not elided does not continue below its
    // row.
    QTextLine line = layout.createLine();
    if (line.isValid())
        line.setLineWidth(rect.width());
    layout.endLayout();
    if (!line.isValid())
        return;

    const double y = rect.top() + (rect.height() - line.height()) / 2;
    painter.save();
    // Applies to the letters for which no run sets a foreground.
    painter.setPen(palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    layout.draw(&painter, QPointF(rect.left(), y));
    // The strike-through takes the selected-text colour, unlike the letters under it.
    painter.setPen(QPen(palette.color(QPalette::Highlight), 1));
    // Half the height of a small "x" above the baseline. With y at 2, an ascent of 12 and an
    // x-height of 6, the line lies at 11.
    const double middle = y + line.ascent() - metrics.xHeight() / 2;
    for (const auto& s : strikes)
        painter.drawLine(QPointF(rect.left() + line.cursorToX(s.from), middle),
                         QPointF(rect.left() + line.cursorToX(s.to), middle));
    painter.restore();
}

// Returns the icon's square, the area open to the name, and the part of that area the letters
// really cover. A wide row has no icon, so its icon rectangle stays null, which paintName() tests.
// Without a tree the indentation is left out.
ResultsCellDelegate::NameParts ResultsCellDelegate::nameParts(const QModelIndex& index, const QRect& cell,
                                                              const QFont& font, const QTreeView* tree)
{
    NameParts parts;
    const bool wide = index.data(ResultsItemModel::wideRowRole).toBool();
    parts.area = wide ? cell.adjusted(3, 0, 0, 0) : cell;
    // A wide row's first cell spans the row, from before the name column: its text starts in the name
    // column, where the names of its level start.
    if (wide && tree) {
        // Counts the row's depth, with one more step when top-level rows have room for an
        // expander. With decorated roots, one parent, an indentation of 20 and a name column at
        // 100, the text starts at 140.
        int level = tree->rootIsDecorated() ? 1 : 0;
        for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
            ++level;
        const int nameStart =
            tree->header()->sectionViewportPosition(tree->treePosition()) + level * tree->indentation();
        // The header's position moves with horizontal scrolling, so the start is kept from falling
        // left of the cell.
        parts.area.setLeft(std::max(parts.area.left(), nameStart));
    }
    if (!wide) {
        const int side = 16;
        parts.icon =
            QRect(parts.area.left() + 2, parts.area.top() + (parts.area.height() - side) / 2, side, side);
        // QRect's right() is the last pixel inside. For a cell starting at 100 the icon covers 102
        // to 117 and the text area starts at 122.
        parts.area.setLeft(parts.icon.right() + 5);
    }
    const auto styled = index.data(ResultsItemModel::styledNameRole).value<StyledText>();
    QFont sized = font;
    sized.setPixelSize(int(styled.fontSize));
    const double width = QFontMetricsF(sized).horizontalAdvance(utf16(styled.text));
    parts.text = parts.area;
    // Rounded up so that a fraction of a pixel does not cost the last letter, and limited to the
    // area when the name is longer than the cell.
    parts.text.setWidth(std::min(parts.area.width(), int(std::ceil(width))));
    return parts;
}

void ResultsCellDelegate::paintName(QPainter& painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    const bool selected = option.state & QStyle::State_Selected;
    // Relies on paint() having set the list font on the painter, since the family used for
    // measuring comes from there.
    const NameParts parts =
        nameParts(index, option.rect, painter.font(), qobject_cast<const QTreeView*>(option.widget));
    if (!parts.icon.isNull()) {
        const int side = parts.icon.width();
        const QRect& iconRect = parts.icon;
        const QVariant own = index.data(ResultsItemModel::iconRole);
        // Rows without an icon of their own share one, made once: a new one per cell drew its image anew.
        if (!own.isValid() && !noIcon)
            noIcon = Images::loadSymbol("square.grid.2x2");
        QPixmap pixmap = (own.isValid() ? own.value<QIcon>() : *noIcon).pixmap(side, side);
        // The tint also applies to the shared icon, but to a copy of its pixmap, so other rows
        // keep the plain one.
        if (const QVariant tint = index.data(ResultsItemModel::labelColorRole); tint.isValid())
            pixmap = tinted(pixmap, tint.value<QColor>());
        painter.drawPixmap(iconRect, pixmap);
    }
    // Selected rows have a styled text of their own, as highlights need other colours on the
    // selection.
    const auto role = selected ? ResultsItemModel::selectedStyledNameRole : ResultsItemModel::styledNameRole;
    paintStyledText(painter, parts.area, index.data(role).value<StyledText>(), option.palette, selected);
}

void ResultsCellDelegate::paintPlain(QPainter& painter, const QStyleOptionViewItem& option,
                                     const std::string& text) const
{
    painter.save();
    painter.setFont(listFont(option));
    painter.setPen(textColor(option));
    // Three pixels are left free on each side. paintSize() counts these same six pixels in its
    // text room.
    const QRect rect = option.rect.adjusted(3, 0, -3, 0);
    painter.drawText(rect, Qt::AlignVCenter | Qt::AlignLeft,
                     painter.fontMetrics().elidedText(utf16(text), Qt::ElideRight, rect.width()));
    painter.restore();
}

void ResultsCellDelegate::paintSize(QPainter& painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    const QRect cell = option.rect;
    const std::uint64_t size = index.data(ResultsItemModel::totalSizeRole).toULongLong();
    // The longest size texts the file-style count writes, with the text's margins.
    const QFontMetricsF metrics(listFont(option));
    const double textRoom =
        std::max(metrics.horizontalAdvance("999 bytes"), metrics.horizontalAdvance("999.99 GB")) + 6;
    // No bar comes back when there is none to draw, and the text then has the whole cell.
    const auto bar = ResultCells::sizeBarRect(cell.width(), cell.height(), size, scales.highestSize, textRoom);
    QStyleOptionViewItem textOption = option;
    // The bar's x counts from the cell's left edge, so it can serve as a width. A bar at 70 leaves
    // a text rectangle 64 wide, which paintPlain() narrows by its margins.
    if (bar)
        textOption.rect.setWidth(int(bar->x) - 6);
    paintPlain(painter, textOption, index.data().toString().toStdString());
    if (!bar)
        return;
    const double filled = ResultCells::sizeBarFilledWidth(bar->width, size, scales.highestSize);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The bar's length is relative to the highest size in the list, but its colour depends on this
    // row's size alone.
    painter.setBrush(tierColor(ResultCells::sizeTier(size)));
    painter.drawRoundedRect(QRectF(cell.left() + bar->x, cell.top() + bar->y, filled, bar->height), 2, 2);
    painter.restore();
}

void ResultsCellDelegate::paintRank(QPainter& painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    const QVariant rank = index.data(ResultsItemModel::rankRole);
    // An unset rank reads as 0, so its absence is passed separately to tell it from a real 0.
    const auto fraction = ResultCells::rankBarFraction(rank.toLongLong(), !rank.isValid(), scales.highestRank,
                                                       scales.allRanksKnown);
    const QIcon stars = Images::bundledImage("stars");
    if (!fraction || stars.isNull())
        return;
    // The stars are at most 80 by 16 pixels and shrink with narrower or lower cells.
    const QSize size(std::min(option.rect.width() - 4, 80), std::min(option.rect.height() - 2, 16));
    const QImage image = Images::clip(stars.pixmap(size).toImage(), *fraction);
    painter.drawImage(QPoint(option.rect.left() + 2, option.rect.top() + (option.rect.height() - image.height()) / 2),
                      image);
}

void ResultsCellDelegate::paintTags(QPainter& painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    std::vector<std::string> names;
    for (const QString& name : index.data(ResultsItemModel::tagNamesRole).toStringList())
        names.push_back(name.toStdString());
    painter.save();
    painter.setFont(listFont(option));
    QRect rect = option.rect.adjusted(3, 0, -3, 0);
    for (const auto& run : ResultCells::tagRuns(names)) {
        // Each run takes its width from the left of the rectangle, and drawing stops when nothing
        // is left. With 94 pixels and a first run of 20, the next one has 74.
        if (rect.width() <= 0)
            break;
        QColor color = textColor(option);
        // A dot keeps its tag's colour on selected rows too, and one without a colour is drawn in
        // the placeholder grey of the palette.
        if (run.isDot)
            color = run.dotColor ? ResultsItemModel::qtColor(*run.dotColor)
                                 : option.palette.color(QPalette::PlaceholderText);
        painter.setPen(color);
        const QString text = utf16(run.text);
        painter.drawText(rect, Qt::AlignVCenter | Qt::AlignLeft, text);
        rect.setLeft(rect.left() + painter.fontMetrics().horizontalAdvance(text));
    }
    painter.restore();
}

void ResultsCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    opt.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // Only the panel is left to the style, which gives the background and the selection. It is
    // drawn before the blank-cell test, so blank cells show the selection as well.
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
    if (!index.isValid() || index.data(ResultsItemModel::blankCellRole).toBool())
        return;
    // The model's column number is used directly as the enum value, so the two orders have to
    // agree.
    const Column column = Column(index.column());
    painter->save();
    // Keeps names that are not elided, and anything else drawn too wide, out of the neighbouring
    // cells. The restore at the end takes clip and font back for the next cell.
    painter->setClipRect(option.rect);
    painter->setFont(listFont(option));
    if (index.data(ResultsItemModel::wideRowRole).toBool()) {
        // The row's first cell spans it: the text runs over every column.
        paintName(*painter, opt, index);
    } else {
        switch (column) {
        // Left empty here, as the row's icon is painted together with its name.
        case Column::image:
            break;
        case Column::name:
            paintName(*painter, opt, index);
            break;
        case Column::size:
            paintSize(*painter, opt, index);
            break;
        case Column::modDate:
        case Column::created:
        case Column::lastAccessDate:
            // The column's width chooses the date format, so a narrower column can get a shorter
            // form before paintPlain() has to elide it.
            paintPlain(*painter, opt,
                       dateText(index.data(ResultsItemModel::dateRole).toLongLong(), option.rect.width()));
            break;
        case Column::tags:
            paintTags(*painter, opt, index);
            break;
        case Column::rank:
            paintRank(*painter, opt, index);
            break;
        default:
            paintPlain(*painter, opt, index.data().toString().toStdString());
            break;
        }
    }
    painter->restore();
}

} // namespace tarnivo
