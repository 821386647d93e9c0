#pragma once
// The expensive step: finds the played sweep in a recording and deconvolves
// it, giving the linear and the harmonic impulse responses. Deterministic;
// safe to run on several threads at once (FFT plans are shared under a lock).

#include <cstdint>

#include "analysis/CAnalysisError.h"
#include "analysis/CDeconvolution.h"

class CSweepReference;
class SweepReferenceCache;

// Where the sweep lies in a recording, found without the deconvolution.
struct CSweepLocation {
  int32_t m_clippedSamples = 0;  // samples at full scale
  double m_peakToNoiseDb = 0.0;  // the coarse search's peak over its noise
  int64_t m_start = 0;           // where the sweep part starts, to within the search's step
  double m_fTop = 0.0;           // the recording holds the sweep up to here
};

class CSweepDeconvolver {
 public:
  static constexpr double kMinPeakToNoiseDb = 30.0;
  static constexpr double kClippedShare = 0.01;  // of the sweep's samples at full scale

  // samples: the mono 16-bit recording at 48000 Hz; fMin, fMax: its sweep's range.
  static EAnalysisError Run(const int16_t* samples, int32_t count, double fMin, double fMax, CDeconvolution& out);
  // The same with a reference already built (a caller analysing many recordings).
  static EAnalysisError Run(const int16_t* samples, int32_t count, const CSweepReference& reference,
                            CDeconvolution& out);
  // The same with the reference taken from (or built once into) references:
  // the same bits as the first form, without rebuilding the played signal for
  // every recording of one range. Any thread.
  static EAnalysisError Run(const int16_t* samples, int32_t count, double fMin, double fMax,
                            SweepReferenceCache& references, CDeconvolution& out);
  // A two-channel recording: the microphone channel divided by the electrical
  // reference channel (a loopback of the output), each already deconvolved
  // alone (microphoneAlone, electricalAlone). The response is then free of the
  // latency both channels share; its m_delay and m_referenceDelay are the
  // delay from the electrical signal to the microphone.
  static EAnalysisError AgainstReference(const int16_t* microphone, const int16_t* electrical, int32_t count,
                                         double fMax, const CDeconvolution& microphoneAlone,
                                         const CDeconvolution& electricalAlone, CDeconvolution& out);

  // The verdicts made before the deconvolution (level, clipping, the coarse
  // search for the sweep, its length) at a fraction of its cost: for a check
  // of a recording that another analysis measures.
  static EAnalysisError Locate(const int16_t* samples, int32_t count, double fMin, double fMax, CSweepLocation& out);
  // The coarse search's step in samples: Locate's start is within about this much.
  static constexpr int32_t kSearchStep = 16;
};
