#pragma once
// The warnings a measurement's dropouts and clipping call for, as the window
// and the command line show them, e.g.
//   "Audio dropout at 3.2 s (≈ 850 Hz): repeat the measurement".
// Empty when there is nothing to say. A measurement whose sound stopped for
// good is said to be cut, not to have a dropout.

#include <cstdint>
#include <string>

class CMeasurementHealth;

class CHealthWarnings {
 public:
  // `fMin`/`fMax`: the sweep's range, which places the points in frequency.
  static std::string Dropout(const CMeasurementHealth& health, double fMin, double fMax);
  // The cut, e.g. "The sound stopped at 8.0 s (≈ 321 Hz) and did not come
  // back: the measurement was cut there". `goneOutput`: the output device
  // found gone since, named as the cause ("" when it is still there or unknown).
  static std::string Cut(const CMeasurementHealth& health, double fMin, double fMax, const std::string& goneOutput);
  // The same for a cut at point `point` (the playback stopped there, heard or
  // not), after `earlierDropouts` dropouts.
  static std::string CutAt(int32_t point, int32_t earlierDropouts, double fMin, double fMax,
                           const std::string& goneOutput);
  static std::string Clipping(const CMeasurementHealth& health, double fMin, double fMax);
  // Frequency of point `point` of a sweep from fMin to fMax.
  static double PointFrequency(double fMin, double fMax, int32_t point);
  // Seconds into the sweep of point `point`.
  static double PointSeconds(int32_t point);
  // "3.2 s (≈ 850 Hz)": where point `point` lies in the sweep.
  static std::string When(int32_t point, double fMin, double fMax);
};
