/*
 * Draws small buttons and runs their menus, with helpers that turn label colours into rich text
 * and list a tree's open rows. The menu button derives its title area, size hint and painting from
 * one border rectangle, so they stay in step. Two menu helpers listen to a menu's aboutToShow
 * signal: one refills the menu with copies of another menu's items, the other triggers the first
 * item and closes the menu. Both hold menus through guarded pointers, since a menu may go before
 * its helper.
 */
#include "results/ui/SmallControls.h"

#include "core/ui/Images.h"

#include <QEnterEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QTreeView>

namespace tarnivo {

PointerButton::PointerButton(QWidget* parent) : QPushButton(parent)
{
    // Without tracking, Qt sends move events only while a mouse button is held, so mouseMoveEvent
    // would not run on a plain hover.
    setMouseTracking(true);
    setCursor(Qt::ArrowCursor);
}

void PointerButton::mouseMoveEvent(QMouseEvent* event)
{
    setCursor(Qt::ArrowCursor);
    QPushButton::mouseMoveEvent(event);
}

PopUpButtonTracking::PopUpButtonTracking(bool pullsDown, QWidget* parent) : QToolButton(parent), pullDown(pullsDown)
{
    setAutoRaise(true);
    setPopupMode(QToolButton::InstantPopup);
    setAttribute(Qt::WA_Hover);
}

void PopUpButtonTracking::setSelectedAction(QAction* action)
{
    selected = action;
    // The size hint depends on the shown title, so the layout has to ask for it again.
    updateGeometry();
    update();
}

QRectF PopUpButtonTracking::borderRect() const
{
    QRectF border = QRectF(rect()).adjusted(5, 4, -5, -4).translated(1.5, 1.5);
    // The cap keeps the top edge and cuts from the bottom: a button 40 high leaves 32 and gets 26,
    // one 30 high keeps its 22.
    border.setHeight(std::min(26.0, border.height()));
    return border;
}

QRectF PopUpButtonTracking::titleRect() const
{
    return borderRect().adjusted(10, 0, -30, 0);
}

QSize PopUpButtonTracking::sizeHint() const
{
    // The room around the title is the same at any width, 10 for the border's insets and 40 for
    // the title's, so a title 80 wide asks for 131.
    const int aroundTitle = width() - int(titleRect().width());
    return {fontMetrics().horizontalAdvance(shownTitle()) + aroundTitle + 1, QToolButton::sizeHint().height()};
}

QString PopUpButtonTracking::shownTitle() const
{
    if (pullDown) {
        const QMenu* m = menu();
        return m && !m->actions().isEmpty() ? m->actions().front()->text() : QString();
    }
    return selected ? selected->text() : QString();
}

void PopUpButtonTracking::enterEvent(QEnterEvent* event)
{
    inside = true;
    update();
    QToolButton::enterEvent(event);
}

void PopUpButtonTracking::leaveEvent(QEvent* event)
{
    inside = false;
    update();
    QToolButton::leaveEvent(event);
}

void PopUpButtonTracking::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF border = borderRect();
    const bool lightAppearance = palette().color(QPalette::Window).lightness() >= 128;
    const QColor color = lightAppearance ? QColor::fromRgbF(0.86f, 0.86f, 0.86f) : QColor(Qt::darkGray);
    QPainterPath path;
    path.addRoundedRect(border, 5, 5);
    painter.setPen(color);
    if (inside)
        painter.fillPath(path, color);
    painter.drawPath(path);

    painter.setFont(font());
    painter.setPen(palette().color(QPalette::ButtonText));
    const QRectF title = titleRect();
    painter.drawText(title, Qt::AlignVCenter | Qt::AlignLeft,
                     painter.fontMetrics().elidedText(shownTitle(), Qt::ElideRight, int(title.width())));

    const QIcon chevron = Images::loadSymbol(pullDown ? "chevron.down" : "chevron.up.chevron.down");
    const int side = 12;
    chevron.paint(&painter, QRect(int(border.right()) - side - 6, int(border.center().y()) - side / 2, side, side));
}

PopupButtonMenuCopier::PopupButtonMenuCopier(QMenu* target, QMenu* source, QObject* parent)
    : QObject(parent), target(target), menuToCopy(source)
{
    connect(target, &QMenu::aboutToShow, this, &PopupButtonMenuCopier::menuNeedsUpdate);
}

void PopupButtonMenuCopier::menuNeedsUpdate()
{
    if (!target)
        return;
    auto actions = target->actions();
    // Goes from the end down to index 1, so the title item at 0 stays. Only items owned by the
    // menu are deleted, such as earlier copies and separators; another owner's item is just taken
    // out.
    for (qsizetype i = actions.size() - 1; i >= 1; --i) {
        target->removeAction(actions[i]);
        if (actions[i]->parent() == target)
            delete actions[i];
    }
    if (!menuToCopy)
        return;
    // The source brings its titles and enabled states up to date, as it does when it opens itself.
    emit menuToCopy->aboutToShow();
    for (QAction* item : menuToCopy->actions()) {
        if (item->text().isEmpty()) {
            target->addSeparator();
            continue;
        }
        if (item->menu())
            continue;
        // The parent is what lets the next opening delete the copy, as adding an action to a menu
        // does not hand over ownership.
        auto* copy = new QAction(item->text(), target);
        // Shown beside the title; the key itself stays the source item's.
        copy->setShortcut(item->shortcut());
        copy->setShortcutContext(Qt::WidgetShortcut);
        copy->setEnabled(item->isEnabled());
        copy->setVisible(item->isVisible());
        copy->setData(item->data());
        copy->setCheckable(item->isCheckable());
        copy->setChecked(item->isChecked());
        // The copy does what the source item does.
        connect(copy, &QAction::triggered, item, &QAction::trigger);
        target->addAction(copy);
    }
}

CancelTrackingMenuDelegate::CancelTrackingMenuDelegate(QMenu* menu, QObject* parent) : QObject(parent), menu(menu)
{
    connect(menu, &QMenu::aboutToShow, this, &CancelTrackingMenuDelegate::menuWillOpen);
}

void CancelTrackingMenuDelegate::menuWillOpen()
{
    if (!menu)
        return;
    if (!menu->actions().isEmpty())
        menu->actions().front()->trigger();
    // aboutToShow comes before the menu is on screen, so closing it here would be too early; the
    // zero timer closes it once control is back in the event loop.
    QTimer::singleShot(0, menu, [m = menu] {
        if (m)
            m->close();
    });
}

QString FileLabelColorText::attrStringForColors(const std::vector<LabelColor>& colors)
{
    if (colors.empty())
        return {};
    QString html = "<div align=\"right\" style=\"font-family: Helvetica; font-size: 16pt\">";
    for (const auto& c : colors)
        html += QString("<span style=\"color: rgba(%1,%2,%3,%4)\">\u25C9</span>")
                    .arg(c.red)
                    .arg(c.green)
                    .arg(c.blue)
                    .arg(c.alpha / 255.0);
    return html + "</div>";
}

std::optional<std::vector<QModelIndex>> expandedItems(const QTreeView& view)
{
    // indexBelow steps through the rows the view lays out, so an open row under a closed parent is
    // not reported.
    std::vector<QModelIndex> expanded;
    if (view.model())
        for (QModelIndex index = view.model()->index(0, 0); index.isValid(); index = view.indexBelow(index))
            if (view.isExpanded(index))
                expanded.push_back(index);
    if (expanded.empty())
        return std::nullopt;
    return expanded;
}

} // namespace tarnivo
