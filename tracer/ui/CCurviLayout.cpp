#include "tracer/ui/CCurviLayout.h"

namespace CurviLayout {

QFont HintFont() {
  // "Courier New" falls back to the metric-compatible "Liberation Mono".
  QFont font("Courier New");
  font.setStyleHint(QFont::Monospace);
  font.setFixedPitch(true);
  font.setPixelSize(19);
  font.setWeight(QFont::Bold);
  return font;
}

QIcon ProgramIcon() { return QIcon(":/curvitrace/curvitrace.png"); }

}  // namespace CurviLayout
