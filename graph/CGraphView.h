#pragma once

#include <string>

// What the graph shows besides the curve itself: application state that the main
// window (or the command line) owns and the drawing reads at every paint.
struct CGraphView {
  double m_fMin = 20.0;  // display range, Hz
  double m_fMax = 20000.0;
  double m_measuredFMin = 20.0;  // range over which the stored curve was measured
  double m_measuredFMax = 20000.0;
  bool m_showSmoothed = false;
  std::string m_graphCaption;
};
