// Curvitrace: turns a maker's microphone response chart into a calibration file.
#include "CVersion.h"  // packaging: --version
#include "tracer/ui/CurvitraceApp.h"

#include <QApplication>

int main(int argc, char* argv[]) {
  if (CVersion::Requested(argc, argv)) return CVersion::Print("Curvitrace");  // packaging: no display needed
  QApplication application(argc, argv);
  QApplication::setApplicationName("Curvitrace");
  CurvitraceApp program;
  if (!program.InitInstance()) return 1;
  // Qt has taken its own options out of the arguments; a file named on the
  // command line is opened as if dropped on the window.
  program.Run(QApplication::arguments().mid(1));
  return 0;
}
