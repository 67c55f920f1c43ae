#pragma once

#include <QTreeView>

#include <functional>
#include <optional>

namespace tarnivo {

class ResultsOutlineViewVC;

// The results list: the controller's keys (Space, Return, Tab, Alt with the arrows on folders), the
// pointer's movements for hover previews, and moving the focus in with the first row selected.
class ResultsOutlineView final : public QTreeView {
  public:
    explicit ResultsOutlineView(ResultsOutlineViewVC& controller, QWidget* parent = nullptr);

    // Focus the list; a moment later select the first row when none is.
    void makeFirstResponseAndSelectItem();
    // Called at every pointer movement over the list, with the pointer in the viewport, and with none
    // when it leaves.
    std::function<void(ResultsOutlineView&, std::optional<QPoint> pointer)> hoverCheck;
    // The rows under a context-menu position or click; cleared when the action ends.
    QModelIndex clickedIndex;

  protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent* event) override;
    // The whole viewport: working out the region of a selection of many ranges costs a search of
    // the rows per range, more than repainting the rows on screen.
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;

  private:
    ResultsOutlineViewVC& controller;
};

} // namespace tarnivo
