#pragma once

#include "core/DefaultsStore.h"
#include "query/DAZDateFormatter.h"
#include "results/StyledText.h"

#include <QColor>
#include <QIcon>
#include <QStyledItemDelegate>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

class QTreeView;

namespace tarnivo {

// The scales the size and rank bars are drawn against, kept by the list controller.
struct ResultScales {
    std::int64_t highestRank = 0;
    bool allRanksKnown = true;
    std::uint64_t highestSize = 0;
};

// Paints every cell of the results list from the roles of `ResultsItemModel`: the name with its icon and
// marked words, dates by column width, the size bar, the rank stars, tag dots, and summary lines across
// the whole row.
class ResultsCellDelegate final : public QStyledItemDelegate {
  public:
    ResultsCellDelegate(const ResultScales& scales, const DefaultsStore& defaults, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // "listTextSize" + 5.
    int rowHeight() const;
    int textSize() const;
    // While one is alive, the cells painted read "listTextSize" as it was when it began: a paint pass
    // of the list reads the store once instead of a few times per cell.
    class PaintPass {
      public:
        explicit PaintPass(const ResultsCellDelegate& cells) : cells(cells) { cells.passTextSize = cells.textSize(); }
        ~PaintPass() { cells.passTextSize.reset(); }
        PaintPass(const PaintPass&) = delete;
        PaintPass& operator=(const PaintPass&) = delete;

      private:
        const ResultsCellDelegate& cells;
    };
    // The colour of a size tier, 0 to 4.
    static QColor tierColor(int tier);
    // The date text of a cell of that width; "--" without a date.
    std::string dateText(std::int64_t seconds, double width) const;
    // The icon in the label colour, its detail darkened onto it.
    static QPixmap tinted(const QPixmap& icon, QColor color);

    static void paintStyledText(QPainter& painter, const QRect& rect, const StyledText& text, const QPalette& palette,
                                bool selected);

    // Where a name cell shows its icon (none on a wide row), lays out its text, and the text itself
    // ends: what the pointer rests on for a hover preview. `tree` is the list the cell is in.
    struct NameParts {
        QRect icon, area, text;
    };
    static NameParts nameParts(const QModelIndex& index, const QRect& cell, const QFont& font,
                               const QTreeView* tree);

  private:
    void paintName(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void paintSize(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void paintRank(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void paintTags(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void paintPlain(QPainter& painter, const QStyleOptionViewItem& option, const std::string& text) const;
    QFont listFont(const QStyleOptionViewItem& option) const;

    const ResultScales& scales;
    const DefaultsStore& defaults;
    mutable std::optional<int> passTextSize;
    // The icon of rows that have none, made when first needed.
    mutable std::optional<QIcon> noIcon;
    // One formatter per date and time style, made when first needed.
    mutable std::array<std::unique_ptr<DAZDateFormatter>, 25> formatters;
};

} // namespace tarnivo
