#pragma once

#include "core/DefaultsStore.h"
#include "window/QueryWindowSearch.h"

class QMenu;
class QMenuBar;
class QToolBar;
class QWidget;

namespace tarnivo {

// A query window's toolbar with its default items; the Columns item opens `columnsMenu`.
QToolBar* makeQueryWindowToolbar(QWidget* parent, QMenu* columnsMenu);

// The View menu of a window's menu bar: the three view styles (tagged 0 to 2 in their data) and the sort
// columns (named by their identifiers); it marks the current style and sort column whenever it opens.
QMenu* addViewMenu(QMenuBar* menuBar, QueryWindowSearch& search, DefaultsStore& defaults);

} // namespace tarnivo
