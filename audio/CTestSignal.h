#pragma once
// The arithmetic of the measurement signal's tones, shared by the engine,
// which plays the signal, and the analysis, which regenerates its sweep part
// to deconvolve a recording: both must give the same samples, bit for bit.

#include <cmath>
#include <cstdint>

class CTestSignal {
 public:
  static constexpr int32_t kSineTableSize = 12000;  // entries of a period
  static constexpr double kAmplitude = 32767.0;     // full scale
  static constexpr int32_t kRate = 48000;           // samples a second, the engine's
  // The chord before the sweep: three tones' phase steps a sample.
  static constexpr double kChordSteps[3] = {391.995, 659.255, 1046.5025};

  // False for a range the signal builder makes no signal for.
  static bool MakesSignal(double fMin, double fMax) { return fMin > 0.0 && !(fMax < 0.0) && !(fMin >= fMax); }
  // The samples of the one period at fMin before the sweep proper.
  static double LeadIn(double fMin);
  // The sweep's span in decades, log10(fMax / fMin).
  static double Span(double fMin, double fMax) { return std::log10(fMax / fMin); }

  // table[i] = sin(i 2 pi / kSineTableSize), i = 0 .. kSineTableSize.
  static void FillSineTable(double* table);
  // The table value at a fractional phase, linearly interpolated.
  static double TableValue(const double* table, double phase) {
    const int32_t index = static_cast<int32_t>(phase);
    return table[index] + (table[index + 1] - table[index]) * (phase - index);
  }
  // The tone sample at a phase: the table value at full scale, truncated.
  static int16_t Osc(const double* table, double phase) {
    return static_cast<int16_t>(TableValue(table, phase) * kAmplitude);
  }
  // The phase's advance a sample for a tone of f Hz.
  static double Step(double f) { return f * kSineTableSize / kRate; }
  // The phase one sample on, kept within the table.
  static double Advance(double phase, double step) {
    phase = phase + step;
    if (phase >= kSineTableSize) {
      phase -= kSineTableSize;
    }
    // Steps of a whole table or more (tones at or above the engine rate) would
    // leave the table after one subtraction.
    if (phase >= kSineTableSize) {
      phase = std::fmod(phase, static_cast<double>(kSineTableSize));
    }
    return phase;
  }

  // The sweep's frequency at sample i (0 .. MeasurementSignal::kSweepSamples), span = Span(fMin, fMax).
  static double SweepFrequency(double fMin, double span, int32_t i);
  // SweepFrequency for samples [from, to) into out[from, to).
  static void SweepFrequencies(double fMin, double fMax, int32_t from, int32_t to, double* out);

  // The sweep part of the signal (one period at fMin, the sweep, the tail at
  // the last sweep frequency) into out, at most `capacity` samples; returns
  // the samples written. The range must be valid (0 < fMin < fMax).
  static int32_t WriteSweepPart(const double* table, double fMin, double fMax, int16_t* out, int32_t capacity);
};
