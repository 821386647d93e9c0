#pragma once
// A recording's sweeps deconvolved one by one: a recording may hold several
// sweeps played back to back (MeasurementSignal's repeats, a gap of silence
// between them) and a second, electrical reference channel. Each sweep is
// cut from the recording at its known place and deconvolved alone; the
// result says how they line up, for CResponseAverage.

#include <cstdint>
#include <vector>

#include "analysis/CAnalysisError.h"
#include "analysis/CDeconvolution.h"
#include "analysis/CResponseAverage.h"
#include "audio/MeasurementSignal.h"

struct CSweepSeriesResult {
  std::vector<CDeconvolution> m_sweeps;
  std::vector<int64_t> m_origins;  // where each sweep's aligned peak lies in its own time
  EAlignment m_alignment = EAlignment::FirstSweep;
  // The first sweep's peak in the microphone channel, in the recording's time.
  int64_t m_firstArrival = 0;
  // Why the series failed: which sweep (from 0) of which channel.
  EAnalysisError m_error = EAnalysisError::None;
  int32_t m_failedSweep = 0;
  bool m_failedOnReference = false;
  int32_t m_clippedSamples = 0;
};

class CSweepSeries {
 public:
  // The most sweeps a recording holds.
  static constexpr int32_t kMaxSweeps = MeasurementSignal::kMaxRepeat;

  // microphone, and electrical (the reference channel, or null): count samples
  // each at 48000 Hz; repeat: the sweeps the recording holds, 0 to count
  // those found. One sweep without a reference gives what
  // CSweepDeconvolver::Run gives, bit for bit. False with m_error set.
  static bool Deconvolve(const int16_t* microphone, const int16_t* electrical, int32_t count, double fMin, double fMax,
                         int32_t repeat, CSweepSeriesResult& out);

  // Of `count` samples of a recording of repeated sweeps, those that hold the
  // first alone (and its decay), as a measurement records them: what a replay
  // makes its curve from.
  static int32_t FirstSweepSamples(double fMin, int32_t count);

  // One deconvolution of the result: the only sweep, or the vector average of them all.
  static void Combine(const CSweepSeriesResult& series, CDeconvolution& out);
};
