#pragma once
// The measurement signal: silence, the chord the detector looks for, silence,
// one period of the start frequency, a 20-second exponential sweep, and a
// tail at the end frequency; repeated, the sweep part follows again after a
// gap of silence, back to back. Built once per measurement on the controlling
// thread, then only read (by the player) until the next build.

#include <cstddef>
#include <cstdint>

#include "audio/CTestSignal.h"

class MeasurementSignal {
 public:
  static constexpr int32_t kRate = CTestSignal::kRate;
  static constexpr int32_t kSignalSize = 1280000;
  static constexpr int32_t kChordLength = 24000;
  static constexpr int32_t kSilenceLength = 24000;
  static constexpr int32_t kSweepSamples = 20 * kRate;
  static constexpr int32_t kTailLength = kRate / 5 + 1;
  // Where the start period begins.
  static constexpr int32_t kSweepPartStart = 2 * kSilenceLength + kChordLength;
  // Repeated sweeps: at most this many, each sweep part after the first
  // kRepeatGap samples after the previous one ends (room for its decay).
  static constexpr int32_t kMaxRepeat = 8;
  static constexpr int32_t kRepeatGap = kSilenceLength;
  // Room for the repeats: each sweep part no longer than the first can be.
  static constexpr int32_t kRepeatedSize = kSweepPartStart + kMaxRepeat * (kSignalSize - kSweepPartStart + kRepeatGap);

  // Lives in bulk memory: the signal's pages are only faulted in when built.
  static void* operator new(std::size_t size);
  static void operator delete(void* memory, std::size_t size) noexcept;

  // User-provided (see MeasurementCore): the members are left as operator
  // new gives them, zero.
  MeasurementSignal();
  MeasurementSignal(const MeasurementSignal&) = delete;
  MeasurementSignal& operator=(const MeasurementSignal&) = delete;

  // Builds the signal for [fMin, fMax] with `repeat` sweeps (1..kMaxRepeat);
  // its length, 0 (and no signal) for a range or a count that makes none.
  int32_t Build(double fMin, double fMax, int32_t repeat = 1);
  int32_t Length() const { return m_length; }
  // The sweeps it holds, and the samples from one sweep part's start to the next's.
  int32_t Repeat() const { return m_repeat; }
  int32_t SweepPeriod() const { return m_period; }
  const int16_t* Samples() const { return m_samples; }
  // The chord alone (valid once a signal has been built).
  const int16_t* Chord() const { return m_chord; }

 private:
  void BuildChord();

  // Zero from operator new, and not initialised here (see MeasurementCore):
  // an engine that never builds a signal (an offline analysis) then faults
  // in none of its pages.
  int32_t m_length;
  int32_t m_repeat;
  int32_t m_period;
  double m_sineTable[CTestSignal::kSineTableSize + 1];
  int16_t m_chord[kChordLength];
  int16_t m_samples[kRepeatedSize];
};
