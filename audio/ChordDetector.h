#pragma once
// Finds the start of the measurement signal: three band-pass filters tuned to
// the chord's tones, their smoothed levels, and a threshold learned from the
// noise of the first kLearnLength samples. The chord is found when all three
// bands stand kThresholdMargin dB above the learned noise.
//
// Threads: Step and Reset on the producer side (the core serialises them);
// Triggered may be read from any thread.

#include <atomic>
#include <cstdint>

#include "audio/BandPassCoefficients.h"

class ChordDetector {
 public:
  static constexpr int32_t kLearnLength = 16000;
  static constexpr double kThresholdMargin = 15.0;

  // One sample; true once the chord has been found (then it stays found
  // until Reset and the sample is no longer filtered).
  bool Step(double sample);
  // One band-pass filter's next output for input x (advances that filter).
  double BandPass(int filter, double x);
  void Reset();

  bool Triggered() const { return m_triggered.load(std::memory_order_relaxed); }
  // Samples taken as noise so far.
  int32_t Learned() const { return m_learned.load(std::memory_order_relaxed); }
  // The detection threshold in dB (0 until learning has ended).
  double Threshold() const { return m_threshold; }

 private:
  double m_bandState[bandpass::kFilters][bandpass::kStages][2] = {};
  double m_bandLevel[bandpass::kFilters] = {};
  double m_noiseLevel = 0.0;
  double m_threshold = 0.0;
  std::atomic<int32_t> m_learned{0};
  std::atomic<bool> m_triggered{false};
};
