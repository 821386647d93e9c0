// The measurement signal: silence, chord, silence, one period of the start
// frequency, a 20-second exponential sweep and a tail at the end frequency.
#include <cstring>

#include "audio/CAudio.h"
#include "audio/CTestSignal.h"

void CAudio::BuildChord() {
  double phases[3] = {0.0, 0.0, 0.0};
  for (int32_t n = 0; n < kChordLength; ++n) {
    double sum = 0.0;
    for (int k = 0; k < 3; ++k) {
      sum += CTestSignal::TableValue(m_sineTable, phases[k]);
      phases[k] = CTestSignal::Advance(phases[k], CTestSignal::kChordSteps[k]);
    }
    m_chord[n] = static_cast<int16_t>(sum * CTestSignal::kAmplitude / 3.0);
  }
}

int32_t CAudio::BuildTestSignal(double fMin, double fMax) {
  m_playPosition.store(0);
  m_signalLength = 0;
  std::memset(m_testSignal, 0, sizeof(m_testSignal));
  m_engineRate = kEngineRate;
  if (!CTestSignal::MakesSignal(fMin, fMax)) {
    return 0;
  }
  CTestSignal::FillSineTable(m_sineTable);
  BuildChord();
  int32_t n = kSilenceLength;  // leading silence: already zero
  std::memcpy(m_testSignal + n, m_chord, sizeof(m_chord));
  n += kChordLength + kSilenceLength;
  n += CTestSignal::WriteSweepPart(m_sineTable, fMin, fMax, m_testSignal + n, kSignalSize - n);
  m_signalLength = n;
  return n;
}
