#pragma once
// The cumulative spectral decay: the spectrum of what is left of the impulse
// response from each slice's start on, to a common end. A slice opens with a
// short half-Hann rise that ends at its time and every slice closes as the gate does (its last
// quarter fading out).

#include <cstdint>
#include <vector>

#include "analysis/CTimeFrequency.h"

struct CDeconvolution;
class CCalibrationPoints;

struct CWaterfallOptions {
  static constexpr double kUngatedWindowMs = 20.0;  // the common end when the response is ungated
  static constexpr int32_t kSlices = 30;
  double m_windowMs = 0.0;  // the common end after the peak; 0: kUngatedWindowMs
  int32_t m_slices = kSlices;
  double m_stepMs = 0.0;  // between slices; 0: the slices span the first 60 % of the window
  const CCalibrationPoints* m_calibration = nullptr;
};

class CWaterfall {
 public:
  static constexpr double kRiseMs = 0.1;
  static constexpr double kSpan = 0.6;  // of the window the slices span by default

  // False when the options leave no slice inside the window.
  static bool Valid(const CWaterfallOptions& options);
  static CTimeFrequency Compute(const CDeconvolution& d, const std::vector<double>& frequency,
                                const CWaterfallOptions& options);
};
