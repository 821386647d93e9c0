// Phonometrica's start-up as a whole process, ended at the main window's first
// paint: the program's own start (libraries, preferences, devices, window),
// timed from outside by startup_ratio.sh. The end is queued from the graph's
// first paint event, as the bare window queues it from its own, so that
// neither process spends the wait for the screen polling.
#include "app/GraphWidget.h"
#include "app/MainWindow.h"
#include "app/PhonometricaApp.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

namespace {
class FirstPaintEnds : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      watched->removeEventFilter(this);
      QTimer::singleShot(0, qApp, [] { QApplication::exit(0); });
    }
    return false;
  }
};
}  // namespace

int main(int argc, char** argv) {
  return PhonometricaApp::Main(argc, argv, [](MainWindow& window) {
    auto* ends = new FirstPaintEnds;
    ends->setParent(&window);
    window.Graph()->installEventFilter(ends);
  });
}
