#pragma once
// The expensive step: finds the played sweep in a recording and deconvolves
// it, giving the linear and the harmonic impulse responses. Deterministic;
// safe to run on several threads at once (FFT plans are shared under a lock).

#include <cstdint>

#include "analysis/CAnalysisError.h"
#include "analysis/CDeconvolution.h"

class CSweepReference;

class CSweepDeconvolver {
 public:
  static constexpr double kMinPeakToNoiseDb = 30.0;
  static constexpr double kClippedShare = 0.01;  // of the sweep's samples at full scale

  // samples: the mono 16-bit recording at 48000 Hz; fMin, fMax: its sweep's range.
  static EAnalysisError Run(const int16_t* samples, int32_t count, double fMin, double fMax, CDeconvolution& out);
  // The same with a reference already built (a caller analysing many recordings).
  static EAnalysisError Run(const int16_t* samples, int32_t count, const CSweepReference& reference,
                            CDeconvolution& out);
};
