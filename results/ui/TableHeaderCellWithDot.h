#pragma once

#include <QHeaderView>

#include <vector>

namespace tarnivo {

// The list's column header: small titles, its own background and separators, and a chevron on the
// sort column (down when the sort is reversed). Each section keeps its own direction, so a column
// clicked anew sorts the way its header last showed.
class TableHeaderCellWithDot final : public QHeaderView {
  public:
    struct Cell {
        bool shouldDrawSortIndicator = false;
        bool assending = false;
        QString accessibilityIdentifier; // what the user interface's automation finds the section by
    };

    explicit TableHeaderCellWithDot(QWidget* parent = nullptr);

    // Fresh cells for every section, none drawing a chevron.
    void resetCells();
    Cell& cell(int section);
    const Cell& cell(int section) const;

  protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

  private:
    mutable std::vector<Cell> cells;
};

} // namespace tarnivo
