/*
 * Each sample goes through one band-pass cascade per tone, each band's magnitude is smoothed and
 * turned into dB of full scale, and the sample either triggers or is folded into a running noise
 * average. After kLearnLength untriggered samples the threshold is set once, kThresholdMargin
 * above that average; until then it is 0 dB, full scale.
 */
#include "audio/ChordDetector.h"

#include <cmath>
#include <cstring>

namespace {

constexpr double kFullScaleInverse = 1.0 / 2147483648.0;  // 2^-31
constexpr double kBandFloor = 1e-6;
constexpr double kBandSmoothing = 0.997;
constexpr double kNoiseSmoothing = 0.999;
constexpr double kNoiseWeight = 0.001;

}  // namespace

bool ChordDetector::Step(double sample) {
  // Once triggered, samples are no longer filtered, so the band states stay frozen until Reset.
  if (Triggered()) {
    return true;
  }
  double y[bandpass::kFilters];
  for (int k = 0; k < bandpass::kFilters; ++k) {
    y[k] = BandPass(k, sample);
  }
  const double c = 1.0 - kBandSmoothing;
  double d[bandpass::kFilters];
  for (int k = 0; k < bandpass::kFilters; ++k) {
    m_bandLevel[k] = std::fabs(y[k]) * c + m_bandLevel[k] * kBandSmoothing;
  }
  for (int k = 0; k < bandpass::kFilters; ++k) {
    // The floor of 1e-6 limits each band to -120 dB, so silence gives a finite value.
    d[k] = 20.0 * std::log10(std::fmax(m_bandLevel[k] * kFullScaleInverse, kBandFloor));
  }
  if (d[0] > m_threshold && d[1] > m_threshold && d[2] > m_threshold) {
    m_triggered.store(true, std::memory_order_relaxed);
    return true;
  }
  const int32_t learned = m_learned.load(std::memory_order_relaxed) + 1;
  m_learned.store(learned, std::memory_order_relaxed);
  m_noiseLevel = ((d[0] + d[1] + d[2]) / 3.0) * kNoiseWeight + m_noiseLevel * kNoiseSmoothing;
  // Only the exact count sets the threshold, so it stays fixed while the counter keeps rising: a
  // noise average of -80 dB gives -65 dB.
  if (learned == kLearnLength) {
    m_threshold = m_noiseLevel + kThresholdMargin;
  }
  return false;
}

double ChordDetector::BandPass(int filter, double x) {
  double value = x;
  for (int stage = 0; stage < bandpass::kStages; ++stage) {
    const double* c = bandpass::kTable[filter][stage];
    double* state = m_bandState[filter][stage];
    const double w1 = state[0];
    const double w2 = state[1];
    // One direct-form II biquad per stage: the stages run in series, each feeding the next.
    const double w = value - c[bandpass::kA1] * w1 - c[bandpass::kA2] * w2;
    value = c[bandpass::kB0] * w + c[bandpass::kB1] * w1 + c[bandpass::kB2] * w2;
    state[1] = w1;
    state[0] = w;
  }
  return value;
}

void ChordDetector::Reset() {
  std::memset(m_bandState, 0, sizeof(m_bandState));
  std::memset(m_bandLevel, 0, sizeof(m_bandLevel));
  m_noiseLevel = 0.0;
  m_threshold = 0.0;
  m_learned.store(0);
  m_triggered.store(false);
}
