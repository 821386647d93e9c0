#pragma once

#include <cstdint>

#include "curve/ResponseCurve.h"

// The graph's own drawing state: the layout the last paint used and the
// read-out cursor. The main window (or the command line) sets the cursor
// column; a paint fills in the rest.
struct CGraphPlot {
  int32_t m_columns = 1000;  // plot columns of the last paint
  int32_t m_majorRows = 0;   // major level grid lines of the last paint
  double m_topDb = 0.0;
  double m_bottomDb = ResponseCurve::kBottomDb;
  int32_t m_cursorColumn = 0;  // 0 or less: no read-out
  int32_t m_cursorY = -1;      // height of the last read-out point
  double m_cursorFreq = 0.0;   // frequency and level of the last read-out
  double m_cursorLevel = 0.0;
};
