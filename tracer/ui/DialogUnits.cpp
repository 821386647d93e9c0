/*
 * Loads the program icon from the Qt resource bundle.
 */
#include "tracer/ui/DialogUnits.h"

namespace DialogUnits {

QIcon ProgramIcon() { return QIcon(":/curvitrace/curvitrace.png"); }

}  // namespace DialogUnits
