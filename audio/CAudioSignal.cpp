// The measurement signal: silence, chord, silence, one period of the start
// frequency, a 20-second exponential sweep and a tail at the end frequency.
#include <cmath>
#include <cstring>

#include "audio/CAudio.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kAmplitude = 32767.0;
constexpr double kChordSteps[3] = {391.995, 659.255, 1046.5025};

}  // namespace

double CAudio::TableValue(double phase) const {
  const int32_t index = static_cast<int32_t>(phase);
  return m_sineTable[index] + (m_sineTable[index + 1] - m_sineTable[index]) * (phase - index);
}

int16_t CAudio::Osc(double phase) const { return static_cast<int16_t>(TableValue(phase) * kAmplitude); }

namespace {

double Advance(double phase, double step) {
  phase = phase + step;
  if (phase >= CAudio::kSineTableSize) {
    phase -= CAudio::kSineTableSize;
  }
  // Steps of a whole table or more (tones at or above the engine rate) would
  // leave the table after one subtraction.
  if (phase >= CAudio::kSineTableSize) {
    phase = std::fmod(phase, static_cast<double>(CAudio::kSineTableSize));
  }
  return phase;
}

}  // namespace

void CAudio::BuildChord() {
  double phases[3] = {0.0, 0.0, 0.0};
  for (int32_t n = 0; n < kChordLength; ++n) {
    double sum = 0.0;
    for (int k = 0; k < 3; ++k) {
      sum += TableValue(phases[k]);
      phases[k] = Advance(phases[k], kChordSteps[k]);
    }
    m_chord[n] = static_cast<int16_t>(sum * kAmplitude / 3.0);
  }
}

int32_t CAudio::BuildTestSignal(double fMin, double fMax) {
  m_playPosition.store(0);
  m_signalLength = 0;
  std::memset(m_testSignal, 0, sizeof(m_testSignal));
  m_engineRate = kEngineRate;
  if (!(fMin > 0.0) || fMax < 0.0 || fMin >= fMax) {
    return 0;
  }
  for (int32_t i = 0; i <= kSineTableSize; ++i) {
    m_sineTable[i] = std::sin(i * kTwoPi / kSineTableSize);
  }
  BuildChord();
  int32_t n = kSilenceLength;  // leading silence: already zero
  std::memcpy(m_testSignal + n, m_chord, sizeof(m_chord));
  n += kChordLength + kSilenceLength;

  double phase = 0.0;
  double step = fMin * kSineTableSize / kEngineRate;
  const double leadIn = std::trunc(kEngineRate / fMin);
  for (int32_t i = 0; i < leadIn && n < kSignalSize; ++i) {
    m_testSignal[n++] = Osc(phase);
    phase = Advance(phase, step);
  }

  phase = 0.0;
  const double span = std::log10(fMax / fMin);
  for (int32_t i = 0; i <= kSweepSamples && n < kSignalSize; ++i) {
    const double f = fMin * std::pow(10.0, (static_cast<double>(i) / kSweepSamples) * span);
    if (f > fMax) {
      break;
    }
    step = f * kSineTableSize / kEngineRate;
    m_testSignal[n++] = Osc(phase);
    phase = Advance(phase, step);
  }

  for (int32_t i = 0; i < kTailLength && n < kSignalSize; ++i) {
    m_testSignal[n++] = Osc(phase);
    phase = Advance(phase, step);
  }
  m_signalLength = n;
  return n;
}
