#pragma once
// The warnings a measurement's dropouts and clipping call for, as the window
// and the command line show them, e.g.
//   "Audio dropout at 3.2 s (≈ 850 Hz): repeat the measurement".
// Empty when there is nothing to say.

#include <string>

class CMeasurementHealth;

class CHealthWarnings {
 public:
  // `fMin`/`fMax`: the sweep's range, which places the points in frequency.
  static std::string Dropout(const CMeasurementHealth& health, double fMin, double fMax);
  static std::string Clipping(const CMeasurementHealth& health, double fMin, double fMax);
  // Frequency of point `point` of a sweep from fMin to fMax.
  static double PointFrequency(double fMin, double fMax, int32_t point);
};
