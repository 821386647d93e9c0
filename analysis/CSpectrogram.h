#pragma once
// The spectrogram of the impulse response: Hann-windowed frames, one every
// kHopMs from kBeforeMs before the peak to the window's end after it.

#include <vector>

#include "analysis/CTimeFrequency.h"

struct CDeconvolution;
class CCalibrationPoints;

class CSpectrogram {
 public:
  static constexpr double kFrameMs = 5.0;
  static constexpr double kHopMs = 0.5;
  static constexpr double kBeforeMs = 5.0;
  static constexpr double kUngatedEndMs = 50.0;

  // endMs: the last frame's centre after the peak; 0: kUngatedEndMs.
  static CTimeFrequency Compute(const CDeconvolution& d, const std::vector<double>& frequency, double endMs,
                                const CCalibrationPoints* calibration);
};
