#pragma once

#include "core/DefaultsStore.h"
#include "results/ResultsCollectionModel.h"
#include "results/UINode.h"

#include <QAbstractScrollArea>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPointer>
#include <QSlider>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

namespace tarnivo {

class ResultsItemModel;
class UINodeModel;

// The icon grid: one item per top-level row of the results' item model, laid out by the model's layout,
// painting each item's image (the thumbnail, else the large icon, else a placeholder), its name with the
// selection's pill and four lines of detail. Keys, clicks and drags as the model decides. Its selection
// is the rows' one selection model, which the list shows too; the list's open rows' children are not
// the grid's items.
class ResultsCollectionView final : public QAbstractScrollArea {
    Q_OBJECT
  public:
    // What the grid asks of its window (the controller takes the double click).
    struct Window {
        std::function<void()> resultsDoubleClick;
        std::function<void()> toggleQuickLook;
        std::function<void()> focusQueryField;
    };

    ResultsCollectionView(ResultsCollectionModel& model, ResultsItemModel& items,
                          QItemSelectionModel& selection, QWidget* parent = nullptr);

    Window window;
    // The context menu over the selected items (a right click selects the item under it first).
    void setMenu(QMenu* menu) { contextMenu = menu; }
    // The selected items, in item order.
    std::vector<std::size_t> selection() const;
    std::vector<UINode::Ptr> selectedNodes() const;
    // Selects those items alone; the last becomes the current item, where the arrows and Shift start.
    void setSelection(const std::vector<std::size_t>& items);
    // Lays the items out again for the viewport and repaints.
    void relayout();
    // The visible part of the grid in the layout's coordinates.
    GridRect visibleBounds() const;
    void scrollToY(double y);
    // Whether the window this grid is in is the active one (the pill's colour follows it).
    bool windowIsKey() const;
    // Where an item of that frame shows its image and its name; the four lines follow the name.
    struct ItemParts {
        QRectF image, name;
    };
    ItemParts itemParts(const GridRect& frame) const;

  signals:
    void visibleAreaChanged();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;

  private:
    std::optional<std::size_t> itemAt(QPoint viewportPoint) const;
    QModelIndex indexOf(std::size_t item) const;
    // The current row when it is an item.
    std::optional<std::size_t> currentItem() const;
    void paintItem(QPainter& painter, std::size_t item, const GridRect& frame);
    void startDrag();

    ResultsCollectionModel& model;
    ResultsItemModel& items;
    QItemSelectionModel& rowSelection;
    QPoint pressPosition;
    ImageRef documentIcon;
    QPointer<QMenu> contextMenu;
};

// The grid's controller: the view, the floating size slider, the layout after each change of the item
// model's rows (their selection moves with them) and the on-screen check (0.2 s after the first request
// of a burst) that reports rows to the row model.
class ResultsCollectionVC final : public QWidget {
    Q_OBJECT
  public:
    static constexpr int minimumIconSize = 32;
    static constexpr int maximumIconSize = 512;

    // `items` and `selection`: the results list's, which outlive the grid.
    ResultsCollectionVC(ResultsItemModel& items, QItemSelectionModel& selection,
                        std::weak_ptr<UINodeModel> nodeModel,
                        DefaultsStore& defaults = DefaultsStore::standard(), QWidget* parent = nullptr);

    ResultsCollectionView& collectionView() { return *view; }
    QSlider& sizeSlider() { return *slider; }
    ResultsCollectionModel& model() { return collectionModel; }

    // The grid lays the rows out again, once it is shown when it is hidden.
    void reloadDataKeepingSelection();
    void scheduleVisibleItemsCheck();
    void recheckVisibleItemsAfterSearch();
    std::vector<UINode::Ptr> selectedItems() const;
    void makeFirstResponseAndSelectItem();
    void returnKeyPressed();
    void resultsDoubleClickAction();
    // The window's parts: its Return behaviour, the opening of its selected rows, the opening of one
    // row and the close after opening that the user may prefer.
    std::function<void()> windowReturnKeyPressed;
    std::function<void()> openSelectedResults;
    std::function<void(const UINode::Ptr&)> openNode;
    std::function<void()> closeSearchWindowAfterOpeningIfPreferred;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void displayChanged(bool morePartsFollow);
    void sizeSliderAction(int value);
    void visibleItemsCheck();
    void pinSizeSliderToVisibleArea();

    ResultsItemModel& items;
    std::weak_ptr<UINodeModel> nodeModel;
    DefaultsStore& defaults;
    ResultsCollectionModel collectionModel;
    ResultsCollectionView* view;
    QSlider* slider;
    QTimer checkTimer;
    // The rows changed while the grid was hidden: a long list's changes are the list view's then.
    bool displayStale = false;
};

} // namespace tarnivo
