/*
 * Places and runs a context menu synchronously, then deletes it.
 */
#include "tracer/ui/PopupMenu.h"

#include <QContextMenuEvent>
#include <QMenu>

namespace PopupMenu {

namespace {
constexpr QPoint kKeyboardOffset(5, 5);
}  // namespace

void Run(QMenu* menu, const QContextMenuEvent* event, const QWidget* window, QPoint clientOrigin) {
  QPoint at = event->globalPos();
  if (event->reason() == QContextMenuEvent::Keyboard) at = window->mapToGlobal(clientOrigin + kKeyboardOffset);
  // Moving left by half the menu's hinted width centres it on the point; a 200-pixel-wide menu
  // opens 100 pixels to the left.
  at.rx() -= menu->sizeHint().width() / 2;
  menu->exec(at);
  delete menu;
}

}  // namespace PopupMenu
