// Curvitrace's start-up as a whole process, ended at the main window's first
// painted chart: the program's own start (libraries, preferences, folders,
// window), timed from outside by bench/app/startup_ratio.sh.
#include "tracer/ui/CurvitraceApp.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

namespace {
// Ends the program once the chart has painted, from whichever event loop runs.
class FirstChartPaint : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && watched->objectName() == "chart")
      QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    return false;
  }
};
}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName("Curvitrace");
  FirstChartPaint firstPaint;
  application.installEventFilter(&firstPaint);
  CurvitraceApp program;
  if (!program.InitInstance()) return 1;
  program.Run({});
  return 0;
}
