#include "audio/MeasurementSignal.h"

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

int32_t MeasurementSignal::Build(double fMin, double fMax) {
  m_length = 0;
  std::memset(m_samples, 0, sizeof(m_samples));
  if (!CTestSignal::MakesSignal(fMin, fMax)) {
    return 0;
  }
  CTestSignal::FillSineTable(m_sineTable);
  BuildChord();
  int32_t n = kSilenceLength;  // leading silence: already zero
  std::memcpy(m_samples + n, m_chord, sizeof(m_chord));
  n += kChordLength + kSilenceLength;
  n += CTestSignal::WriteSweepPart(m_sineTable, fMin, fMax, m_samples + n, kSignalSize - n);
  m_length = n;
  return n;
}
