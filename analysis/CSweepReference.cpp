#include "analysis/CSweepReference.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "audio/CAudio.h"

bool CSweepReference::Build(double fMin, double fMax) {
  m_samples.reset();
  m_size = 0;
  auto audio = std::make_unique<CAudio>(nullptr);
  const int32_t length = audio->BuildTestSignal(fMin, fMax);
  if (length <= CAudio::kSweepPartStart + CAudio::kTailLength) {
    return false;
  }
  m_fMin = fMin;
  m_fMax = fMax;
  m_leadIn = static_cast<int32_t>(std::trunc(CAudio::kEngineRate / fMin));
  m_sweepLength = length - CAudio::kSweepPartStart - m_leadIn - CAudio::kTailLength;
  m_rate = std::log(fMax / fMin) / CAudio::kSweepSamples;
  m_size = static_cast<std::size_t>(length - CAudio::kSweepPartStart);
  m_samples = MakeBulkArray<int16_t>(m_size);
  if (!m_samples) return false;
  std::copy(audio->TestSignal() + CAudio::kSweepPartStart, audio->TestSignal() + length, m_samples.get());
  return true;
}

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
