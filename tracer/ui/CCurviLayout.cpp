/*
 * Supplies the program's window icon from the bundled Qt resource.
 */
#include "tracer/ui/CCurviLayout.h"

namespace CurviLayout {

QIcon ProgramIcon() { return QIcon(":/curvitrace/curvitrace.png"); }

}  // namespace CurviLayout
