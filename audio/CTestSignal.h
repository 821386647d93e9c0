#pragma once
// The arithmetic of the measurement signal's tones, shared by the engine,
// which plays the signal, and the analysis, which regenerates its sweep part
// to deconvolve a recording: both must give the same samples, bit for bit.

#include <cstdint>

class CTestSignal {
 public:
  // table[i] = sin(i 2 pi / CAudio::kSineTableSize), i = 0 .. kSineTableSize.
  static void FillSineTable(double* table);
  // The table value at a fractional phase, linearly interpolated.
  static double TableValue(const double* table, double phase);
  // The tone sample at a phase: the table value at full scale, truncated.
  static int16_t Osc(const double* table, double phase);
  // The phase one sample on, kept within the table.
  static double Advance(double phase, double step);

  // The sweep's frequency at sample i (0 .. CAudio::kSweepSamples), span = log10(fMax / fMin).
  static double SweepFrequency(double fMin, double span, int32_t i);
  // SweepFrequency for samples [from, to) into out[from, to).
  static void SweepFrequencies(double fMin, double fMax, int32_t from, int32_t to, double* out);

  // The sweep part of the signal (one period at fMin, the sweep, the tail at
  // the last sweep frequency) into out, at most `capacity` samples; returns
  // the samples written. The range must be valid (0 < fMin < fMax).
  static int32_t WriteSweepPart(const double* table, double fMin, double fMax, int16_t* out, int32_t capacity);
};
