#include "common/ui/CHelpWindow.h"

#include <QApplication>
#include <QFileInfo>
#include <QShortcut>
#include <QUrl>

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
  window->resize(kWidth, kHeight);
  window->show();
  window->raise();
  window->activateWindow();
  return window;
}
