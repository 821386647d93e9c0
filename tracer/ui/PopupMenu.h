#pragma once
// The right-click menus of Curvitrace's windows; their items are the windows'
// own QActions, which run their commands when chosen.
#include <QAction>
#include <QPoint>
#include <QString>

class QContextMenuEvent;
class QMenu;
class QWidget;

namespace PopupMenu {

// A QAction of a window: its text (with its mnemonic), its object name, and what
// it runs when chosen from a menu, a button or a test.
template <class Window, class Run>
QAction* NewAction(Window* window, const char* text, const QString& name, Run run) {
  auto* action = new QAction(QString::fromLatin1(text), window);
  action->setObjectName(name);
  QObject::connect(action, &QAction::triggered, window, run);
  return action;
}

// Shows the menu centred horizontally on the event's point, or on the client
// area's top-left corner plus (5, 5) when the keyboard asked for it (the Menu
// key, Shift+F10); deletes the menu once closed.
void Run(QMenu* menu, const QContextMenuEvent* event, const QWidget* window, QPoint clientOrigin);

}  // namespace PopupMenu
