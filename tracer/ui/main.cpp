// Curvitrace: turns a maker's microphone response chart into a calibration file.
#include "tracer/ui/CCurvitrace.h"

#include <QApplication>

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName("Curvitrace");
  CCurvitrace program;
  if (!program.InitInstance()) return 1;
  program.Run();
  return 0;
}
