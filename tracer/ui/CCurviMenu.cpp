/*
 * Builds menu items that carry their command id in the action's data, and runs a menu to get the
 * chosen id back.
 */
#include "tracer/ui/CCurviMenu.h"

#include <QContextMenuEvent>
#include <QMenu>

namespace CurviMenu {

namespace {
constexpr QPoint kKeyboardOffset(5, 5);
}  // namespace

QAction* AddItem(QMenu* menu, int id, const char* text) {
  QAction* action = menu->addAction(QString::fromLatin1(text));
  action->setData(id);
  action->setObjectName(QString::number(id));
  return action;
}

int Run(QMenu* menu, const QContextMenuEvent* event, const QWidget* window, QPoint clientOrigin) {
  QPoint at = event->globalPos();
  // A menu asked for by the keyboard has no pointer position, so it opens near the window's client
  // corner instead.
  if (event->reason() == QContextMenuEvent::Keyboard) at = window->mapToGlobal(clientOrigin + kKeyboardOffset);
  at.rx() -= menu->sizeHint().width() / 2;
  const QAction* chosen = menu->exec(at);
  const int id = chosen != nullptr ? chosen->data().toInt() : 0;
  delete menu;
  return id;
}

}  // namespace CurviMenu
