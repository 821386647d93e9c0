#include "common/ui/CHelpWindow.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>
#include <cmath>

CHelpWindow::CHelpWindow(QWidget* owner) : QTextBrowser(owner) {
  // A top-level window that stays with its owner and frees itself on close.
  setWindowFlags(Qt::Window);
  setAttribute(Qt::WA_DeleteOnClose);
  setOpenExternalLinks(true);
  // Esc and Ctrl+W close it, as they close other viewers.
  // (Ctrl+W once only: the same keys twice would make both shortcuts ambiguous.)
  for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
    auto* shortcut = new QShortcut(keys, this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, &QWidget::close);
  }
}

// The text decides the width, so no line needs a horizontal scroll bar; the
// window opens over its owner, inside the owner's screen.
void CHelpWindow::PlaceOver(const QWidget* owner) {
  const QWidget* anchor = owner != nullptr ? owner->window() : nullptr;
  const QScreen* screen = anchor != nullptr ? anchor->screen() : QGuiApplication::primaryScreen();
  const QRect free = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, kWidth, kHeight);
  const int frame = 2 * frameWidth() + verticalScrollBar()->sizeHint().width() + kTextMargin;
  // Laid out at the usual width, lines that cannot wrap (code, tables, pictures) show how wide it must be.
  document()->setTextWidth(kWidth - frame);
  const int wanted = std::max(kWidth, static_cast<int>(std::ceil(document()->size().width())) + frame);
  const QSize size(std::min(wanted, free.width() - kScreenMargin), std::min(kHeight, free.height() - kScreenMargin));
  resize(size);
  QRect placed(QPoint(0, 0), size);
  placed.moveCenter(anchor != nullptr ? anchor->frameGeometry().center() : free.center());
  placed.moveLeft(std::clamp(placed.left(), free.left(), std::max(free.left(), free.right() - size.width())));
  placed.moveTop(std::clamp(placed.top(), free.top(), std::max(free.top(), free.bottom() - size.height())));
  move(placed.topLeft());
}

void CHelpWindow::CloseAll() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* help = qobject_cast<CHelpWindow*>(widget)) help->close();
}

CHelpWindow* CHelpWindow::Show(QWidget* owner, const QString& path) {
  CloseAll();
  if (path.isEmpty() || !QFileInfo(path).isReadable()) return nullptr;
  auto* window = new CHelpWindow(owner);
  window->setSource(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
  window->setWindowTitle(window->documentTitle().isEmpty() ? QFileInfo(path).completeBaseName()
                                                           : window->documentTitle());
  window->PlaceOver(owner);
  window->show();
  window->raise();
  window->activateWindow();
  return window;
}
