#pragma once
// The right-click menus of Curvitrace's windows: items carry their command id.
#include <QPoint>

class QAction;
class QContextMenuEvent;
class QMenu;
class QWidget;

namespace CurviMenu {

QAction* AddItem(QMenu* menu, int id, const char* text);

// Shows the menu centred horizontally on the event's point, or on the client
// area's top-left corner plus (5, 5) when the keyboard asked for it; deletes
// the menu and returns the chosen command, 0 when none.
int Run(QMenu* menu, const QContextMenuEvent* event, const QWidget* window, QPoint clientOrigin);

}  // namespace CurviMenu
