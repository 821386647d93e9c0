/*
 * Places the measurement signal in bulk memory and builds it on request. Build clears what the
 * last build could reach, refills the sine table, and writes the chord after leading silence. It
 * then writes one sweep part and its copies, and stores the length, repeat count and period for
 * the player.
 */
#include "audio/MeasurementSignal.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "common/CBulkMemory.h"

void* MeasurementSignal::operator new(std::size_t size) {
  void* memory = CBulkMemory::Allocate(size);
  if (memory == nullptr) {
    throw std::bad_alloc();
  }
  return memory;
}

void MeasurementSignal::operator delete(void* memory, std::size_t size) noexcept { CBulkMemory::Free(memory, size); }

MeasurementSignal::MeasurementSignal() = default;

// Each sample is the three tones' sum divided by three, with each phase advancing by its own
// kChordSteps step.
void MeasurementSignal::BuildChord() {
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

int32_t MeasurementSignal::Build(double fMin, double fMax, int32_t repeat) {
  // Only what a signal can reach is cleared: the pages past it stay untouched.
  std::memset(m_samples, 0, sizeof(m_samples[0]) * std::max(kSignalSize, m_length));
  m_length = 0;
  m_repeat = 0;
  m_period = 0;
  // The fields are zeroed before this check, so a refused build leaves Length() at 0.
  if (!CTestSignal::MakesSignal(fMin, fMax) || repeat < 1 || repeat > kMaxRepeat) {
    return 0;
  }
  CTestSignal::FillSineTable(m_sineTable);
  BuildChord();
  int32_t n = kSilenceLength;  // leading silence: already zero
  std::memcpy(m_samples + n, m_chord, sizeof(m_chord));
  n += kChordLength + kSilenceLength;
  const int32_t part = CTestSignal::WriteSweepPart(m_sineTable, fMin, fMax, m_samples + n, kSignalSize - n);
  n += part;
  // Each repeat copies the first sweep part from kSweepPartStart after a gap, so the period is
  // part + kRepeatGap.
  for (int32_t k = 1; k < repeat; ++k) {
    n += kRepeatGap;  // silence: the previous sweep's decay
    std::memcpy(m_samples + n, m_samples + kSweepPartStart, sizeof(m_samples[0]) * part);
    n += part;
  }
  m_length = n;
  m_repeat = repeat;
  m_period = part + kRepeatGap;
  return n;
}
