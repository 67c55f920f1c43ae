#pragma once

#include "platform/tags/FileLabels.h"

#include <QModelIndex>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include <memory>
#include <optional>
#include <vector>

class QMenu;
class QTreeView;

namespace tarnivo {

class UINodeSelectionDelegate;

// A button over which the pointer stays an arrow, whatever the view under it asks for.
class PointerButton final : public QPushButton {
  public:
    explicit PointerButton(QWidget* parent = nullptr);

  protected:
    void mouseMoveEvent(QMouseEvent* event) override;
};

// A flat menu button: a rounded border, filled while the pointer is over it, the chosen item's
// title (a pull-down shows its menu's first item's) and a chevron.
class PopUpButtonTracking : public QToolButton {
  public:
    explicit PopUpButtonTracking(bool pullsDown, QWidget* parent = nullptr);
    bool mouseIsInside() const { return inside; }
    bool pullsDown() const { return pullDown; }
    // The title the button shows now.
    QString shownTitle() const;
    // The chosen item of a pop-up; a pull-down ignores it.
    void setSelectedAction(QAction* action);
    // Wide enough for the whole title beside the chevron.
    QSize sizeHint() const override;

  protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    QRectF borderRect() const;
    QRectF titleRect() const;

    const bool pullDown;
    bool inside = false;
    QPointer<QAction> selected;
};

// Each time `target` is about to open, it keeps its first item (the button's own title item) and gets
// copies of `source`'s items after it: empty titles as separators, submenus left out. A copy does what
// its source item does, with its enabled state and title at that moment.
class PopupButtonMenuCopier final : public QObject {
  public:
    PopupButtonMenuCopier(QMenu* target, QMenu* source, QObject* parent = nullptr);
    void menuNeedsUpdate();
    // Set by the owner; the copier does not read it.
    std::weak_ptr<UINodeSelectionDelegate> delegate;

  private:
    QPointer<QMenu> target;
    QPointer<QMenu> menuToCopy;
};

// Makes a menu button a plain button: opening its menu triggers the menu's first item and shows
// nothing.
class CancelTrackingMenuDelegate final : public QObject {
  public:
    CancelTrackingMenuDelegate(QMenu* menu, QObject* parent = nullptr);
    void menuWillOpen();

  private:
    QPointer<QMenu> menu;
};

namespace FileLabelColorText {
// A right-aligned line of "◉" dots, one per colour, in Helvetica 16 (rich text); empty for none.
QString attrStringForColors(const std::vector<LabelColor>& colors);
} // namespace FileLabelColorText

// The expanded rows, in row order; none when no row is expanded.
std::optional<std::vector<QModelIndex>> expandedItems(const QTreeView& view);

} // namespace tarnivo
