// Curvitrace: turns a maker's microphone response chart into a calibration file.
#include "tracer/ui/CCurvitrace.h"
#include "CVersion.h"  // packaging: --version

#include <QApplication>

int main(int argc, char* argv[]) {
  if (CVersion::Requested(argc, argv)) return CVersion::Print("Curvitrace");  // packaging: no display needed
  QApplication application(argc, argv);
  QApplication::setApplicationName("Curvitrace");
  CCurvitrace program;
  if (!program.InitInstance()) return 1;
  program.Run();
  return 0;
}
