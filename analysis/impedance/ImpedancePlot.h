#pragma once
// A picture of an impedance curve: ohms on a linear axis and the phase in
// degrees over a log frequency axis, saved as PNG or SVG. Drawn with Qt
// (off-screen), apart from the measurement so that it stays free of Qt.

#include <string>

#include "analysis/impedance/ImpedanceMeasurement.h"

class ImpedancePlot {
 public:
  // False, with error set, when the picture cannot be drawn or written.
  static bool Save(const ComplexCurve& impedance, const std::string& title, const std::string& path,
                   std::string& error);
};
