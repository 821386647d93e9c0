// Phonometrica's start-up as a whole process, ended at the main window's first
// paint: the program's own start (libraries, preferences, devices, window),
// timed from outside by startup_ratio.sh.
#include "app/GraphWidget.h"
#include "app/MainWindow.h"
#include "app/PhonometricaApp.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char** argv) {
  return PhonometricaApp::Main(argc, argv, [](MainWindow& window) {
    auto* poll = new QTimer(&window);
    QObject::connect(poll, &QTimer::timeout, &window, [&window] {
      if (window.Graph()->Painted()) QApplication::exit(0);
    });
    poll->start(0);
  });
}
