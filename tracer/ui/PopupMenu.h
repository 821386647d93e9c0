#pragma once
// The right-click menus of Curvitrace's windows; their items are the windows'
// own QActions, which run their commands when chosen.
#include <QPoint>

class QContextMenuEvent;
class QMenu;
class QWidget;

namespace PopupMenu {

// Shows the menu centred horizontally on the event's point, or on the client
// area's top-left corner plus (5, 5) when the keyboard asked for it (the Menu
// key, Shift+F10); deletes the menu once closed.
void Run(QMenu* menu, const QContextMenuEvent* event, const QWidget* window, QPoint clientOrigin);

}  // namespace PopupMenu
