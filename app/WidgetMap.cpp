/*
 * When the environment variable holds a path, one event filter on the whole application restarts a
 * single-shot timer on every widget's show, hide, move or resize. Only when events stop for the
 * settle time does Write replace the file, with one line per visible top-level window and one per
 * child that has a name not starting with qt_. WatchIfAsked does nothing until the QApplication
 * exists.
 */
#include "app/WidgetMap.h"

#include <QApplication>
#include <QEvent>
#include <QSaveFile>
#include <QTextStream>
#include <QTimer>
#include <QWidget>

#include <cmath>

namespace {
constexpr int kSettleMs = 40;  // a burst of moves and resizes is written once

// Logical coordinates are scaled by the device pixel ratio and rounded: at ratio 1.5 a widget at x
// 101 is written as 152, since 151.5 rounds away from zero.
QString ScreenRect(const QWidget* w) {
  const double ratio = w->devicePixelRatioF();
  const QPoint at = w->mapToGlobal(QPoint(0, 0));
  auto px = [ratio](int v) { return QString::number(std::lround(v * ratio)); };
  return px(at.x()) + ' ' + px(at.y()) + ' ' + px(w->width()) + ' ' + px(w->height());
}
}  // namespace

void WidgetMap::WatchIfAsked() {
  // Kept across calls, so a second call cannot install a second filter or timer.
  static WidgetMap* map = nullptr;
  const QString path = qEnvironmentVariable(kVariable);
  if (map != nullptr || path.isEmpty() || qApp == nullptr) return;
  map = new WidgetMap(path);
  map->setParent(qApp);
  qApp->installEventFilter(map);
}

WidgetMap::WidgetMap(const QString& path) : m_path(path), m_timer(new QTimer(this)) {
  m_timer->setSingleShot(true);
  m_timer->setInterval(kSettleMs);
  connect(m_timer, &QTimer::timeout, this, [this] { Write(); });
}

bool WidgetMap::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize:
      if (watched->isWidgetType()) m_timer->start();
      break;
    default:
      break;
  }
  return false;
}

void WidgetMap::Write() const {
  QSaveFile file(m_path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) return;
  QTextStream out(&file);
  for (const QWidget* window : QApplication::topLevelWidgets()) {
    if (!window->isVisible()) continue;
    const QString title = window->windowTitle();
    out << title << "\t(window)\t" << ScreenRect(window) << "\t1\n";
    for (const QWidget* w : window->findChildren<QWidget*>()) {
      if (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_"))) continue;
      out << title << '\t' << w->objectName() << '\t' << ScreenRect(w) << '\t' << (w->isVisible() ? 1 : 0) << '\n';
    }
  }
  file.commit();
}
