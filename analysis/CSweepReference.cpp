#include "analysis/CSweepReference.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "audio/CAudio.h"
#include "audio/CTestSignal.h"
#include "common/CBeside.h"

namespace {

constexpr std::size_t kFrequencyChunk = 1 << 15;

}  // namespace

bool CSweepReference::Build(double fMin, double fMax, double* scratch) {
  m_samples.reset();
  m_size = 0;
  // The engine's own test: a range it makes no signal for.
  if (!(fMin > 0.0) || fMax < 0.0 || fMin >= fMax) return false;
  const std::size_t capacity = MaxSize(fMin);
  m_samples = MakeBulkArray<int16_t>(capacity);
  if (!m_samples) return false;
  std::vector<double> table(CAudio::kSineTableSize + 1);
  CTestSignal::FillSineTable(table.data());

  // The sweep's frequencies (a power each, most of the work) on both cores;
  // then the tones, whose phase runs from sample to sample, on this one.
  CBulkArray<double> own;
  if (scratch == nullptr) {
    own = MakeBulkArray<double>(ScratchSize());
    scratch = own.get();
  }
  if (scratch != nullptr) {
    CBeside::Share(ScratchSize(), kFrequencyChunk, [fMin, fMax, scratch](std::size_t from, std::size_t to) {
      CTestSignal::SweepFrequencies(fMin, fMax, static_cast<int32_t>(from), static_cast<int32_t>(to), scratch);
    });
  }
  const int32_t length =
      CTestSignal::WriteSweepPart(table.data(), fMin, fMax, scratch, m_samples.get(), static_cast<int32_t>(capacity));
  if (length <= CAudio::kTailLength) {
    m_samples.reset();
    return false;
  }
  m_fMin = fMin;
  m_fMax = fMax;
  m_leadIn = static_cast<int32_t>(std::trunc(CAudio::kEngineRate / fMin));
  m_sweepLength = length - m_leadIn - CAudio::kTailLength;
  m_rate = std::log(fMax / fMin) / CAudio::kSweepSamples;
  m_size = static_cast<std::size_t>(length);
  return true;
}

std::size_t CSweepReference::ScratchSize() { return static_cast<std::size_t>(CAudio::kSweepSamples) + 1; }

std::size_t CSweepReference::MaxSize(double fMin) {
  // One period at the start frequency, the sweep and the tail, within the signal.
  const double leadIn = fMin > 0.0 ? std::trunc(CAudio::kEngineRate / fMin) : 0.0;
  const double most = leadIn + CAudio::kSweepSamples + 1 + CAudio::kTailLength;
  return static_cast<std::size_t>(std::min(most, static_cast<double>(CAudio::kSignalSize - CAudio::kSweepPartStart)));
}

double CSweepReference::FrequencyAt(double index) const {
  const double i = std::clamp(index - m_leadIn, 0.0, static_cast<double>(m_sweepLength - 1));
  return m_fMin * std::exp(m_rate * i);
}
