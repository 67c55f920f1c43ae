#include "window/ui/Toolbar.h"

#include "core/ui/Images.h"
#include "results/ColumnKeys.h"
#include "window/ToolbarItems.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

namespace tarnivo {

namespace {

QString qs(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace

QToolBar* makeQueryWindowToolbar(QWidget* parent, QMenu* columnsMenu)
{
    auto* toolbar = new QToolBar(parent);
    toolbar->setObjectName(qs(queryWindowToolbarIdentifier));
    toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    toolbar->setMovable(false);
    for (const ToolbarItem& item : defaultToolbarItems()) {
        if (item.identifier.empty()) {
            auto* space = new QWidget(toolbar);
            space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            toolbar->addWidget(space);
            continue;
        }
        if (!item.built)
            continue;
        auto* action = toolbar->addAction(Images::loadSymbol(item.symbol), qs(item.label));
        action->setObjectName(qs(item.identifier));
        action->setToolTip(item.toolTip.empty() ? qs(item.label) : qs(item.toolTip));
        if (item.identifier == "columns" && columnsMenu) {
            action->setMenu(columnsMenu);
            if (auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(action)))
                button->setPopupMode(QToolButton::InstantPopup);
        }
    }
    return toolbar;
}

QMenu* addViewMenu(QMenuBar* menuBar, QueryWindowSearch& search, DefaultsStore& defaults)
{
    QMenu* menu = menuBar->addMenu("View");
    const auto style = [&](const char* title, int tag, void (QueryWindowSearch::*act)()) {
        QAction* action = menu->addAction(title);
        // Ctrl+1 and Ctrl+0 are the location pop-up's.
        action->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | (Qt::Key_1 + tag)));
        action->setShortcutContext(Qt::WindowShortcut);
        action->setData(tag);
        action->setCheckable(true);
        QObject::connect(action, &QAction::triggered, menu, [&search, act] { (search.*act)(); });
    };
    style("as Icons", 0, &QueryWindowSearch::viewAsIconsAction);
    style("as List", 1, &QueryWindowSearch::viewAsListAction);
    style("Automatically", 2, &QueryWindowSearch::viewAsAutomaticAction);
    menu->addSeparator();
    QMenu* sort = menu->addMenu("Sort By");
    const auto sortItem = [&](std::string_view title, Column column) {
        QAction* action = sort->addAction(qs(title));
        action->setObjectName(qs(rawValue(column)));
        action->setCheckable(true);
        QObject::connect(action, &QAction::triggered, menu, [&defaults, action] {
            sortByColumn(defaults, action->objectName().toStdString());
        });
    };
    sortItem("Name", Column::name);
    for (const auto& item : visibilityMenuItems)
        sortItem(item.title, item.column);
    sortItem("Rank", Column::rank);

    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, sort, &defaults] {
        const ViewMenuMarks marks = viewMenuMarks(defaults);
        const auto markFirst = [](QMenu* in, const auto& matches) {
            bool marked = false;
            for (QAction* action : in->actions()) {
                const bool on = !marked && action->isCheckable() && matches(*action);
                action->setChecked(on);
                marked = marked || on;
            }
        };
        markFirst(menu, [&](const QAction& a) { return a.data().toLongLong() == marks.styleTag; });
        markFirst(sort, [&](const QAction& a) { return a.objectName().toStdString() == marks.sortIdentifier; });
    });
    return menu;
}

} // namespace tarnivo
