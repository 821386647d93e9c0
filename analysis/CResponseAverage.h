#pragma once
// Averages of measurements of one set-up. Deconvolved responses that are
// time-aligned (by a timing reference, or by the first sweep's delay and the
// known spacing of repeated sweeps) are averaged as vectors: the noise, which
// differs from sweep to sweep, falls by 10 log10 N dB. Responses that are not
// aligned are averaged in power, which steadies the level but lowers no noise.

#include <cstdint>
#include <vector>

#include "analysis/CDeconvolution.h"
#include "analysis/CResponseBuilder.h"

enum class EAlignment {
  Reference,   // each against the recording's reference channel
  FirstSweep,  // the first sweep's delay, the others at their known spacing
  None,        // unknown: a power average
};

class CResponseAverage {
 public:
  // The impulse response's noise floor is measured this long after its peak, to its stored end.
  static constexpr double kNoiseFromMs = 500.0;

  // "aligned by the reference channel", ...: how the average was made, in words.
  static const char* Describe(EAlignment alignment);

  // The vector average of deconvolutions; origins[i]: where in[i]'s time puts
  // the aligned peak (its own m_delay when it needs no shift). out keeps the
  // first's delay and range; its band ends where the first to end does.
  static void Vector(const std::vector<CDeconvolution>& in, const std::vector<int64_t>& origins, CDeconvolution& out);

  // The power average of responses on one grid (the same options): the level
  // from the mean power, the phase the first's (a power average has none).
  // False when the grids differ.
  static bool Power(const std::vector<CResponse>& in, CResponse& out);

  // The impulse response's noise floor under its peak in dB (negative): the
  // RMS of the linear response from kNoiseFromMs on.
  static double NoiseFloorDb(const CImpulseSegment& linear);
  // The power mean of the inputs' noise floors over the average's: how far the average lowered it.
  static double NoiseFloorDropDb(const std::vector<CDeconvolution>& in, const CDeconvolution& average);
};
