#include "analysis/CSweepReference.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

#include "audio/CSweepWriter.h"
#include "audio/CTestSignal.h"
#include "audio/MeasurementSignal.h"
#include "common/CBeside.h"

namespace {

constexpr std::size_t kFrequencyChunk = 1 << 15;

// The sweep's frequencies for samples [from, to): the first exact, each next
// one the last times the growth per sample.
void SteppedFrequencies(double fMin, double fMax, int32_t from, int32_t to, double* out) {
  const double span = CTestSignal::Span(fMin, fMax);
  const double step = std::pow(10.0, span / MeasurementSignal::kSweepSamples);
  double f = CTestSignal::SweepFrequency(fMin, span, from);
  for (int32_t i = from; i < to; ++i) {
    out[i] = f;
    f *= step;
  }
}

}  // namespace

bool CSweepReference::Build(double fMin, double fMax, double* scratch, EUse use) {
  m_samples.reset();
  m_size = 0;
  if (!CTestSignal::MakesSignal(fMin, fMax)) return false;
  const std::size_t capacity = MaxSize(fMin);
  m_samples = MakeBulkArray<int16_t>(capacity);
  if (!m_samples) return false;
  std::vector<double> table(CTestSignal::kSineTableSize + 1);
  CTestSignal::FillSineTable(table.data());

  // The sweep's frequencies (a power each, most of the work) are computed in
  // chunks, taken in turn by this thread and one beside it; this thread also
  // writes the tones, whose phase runs from sample to sample, a chunk at a
  // time as the chunks are ready, in order.
  CBulkArray<double> own;
  if (scratch == nullptr) {
    own = MakeBulkArray<double>(ScratchSize());
    scratch = own.get();
  }
  CSweepWriter writer(table.data(), fMin, fMax, m_samples.get(), static_cast<int32_t>(capacity));
  if (scratch == nullptr) {
    writer.Sweep(0, static_cast<int32_t>(ScratchSize()), nullptr);
  } else {
    const std::size_t chunks = (ScratchSize() + kFrequencyChunk - 1) / kFrequencyChunk;
    std::vector<std::atomic<bool>> ready(chunks);
    std::atomic<std::size_t> next{0};
    const auto from = [](std::size_t chunk) { return static_cast<int32_t>(chunk * kFrequencyChunk); };
    const auto to = [](std::size_t chunk) {
      return static_cast<int32_t>(std::min(ScratchSize(), (chunk + 1) * kFrequencyChunk));
    };
    const auto compute = [&](std::size_t chunk) {
      if (use == EUse::Played) {
        CTestSignal::SweepFrequencies(fMin, fMax, from(chunk), to(chunk), scratch);
      } else {
        SteppedFrequencies(fMin, fMax, from(chunk), to(chunk), scratch);
      }
      ready[chunk].store(true, std::memory_order_release);
      ready[chunk].notify_one();
    };
    CBeside beside([&] {
      for (std::size_t chunk = next.fetch_add(1); chunk < chunks; chunk = next.fetch_add(1))
        compute(chunk);
    });
    for (std::size_t written = 0; written < chunks;) {
      if (ready[written].load(std::memory_order_acquire)) {
        writer.Sweep(from(written), to(written), scratch);  // after the sweep's end: nothing
        ++written;
      } else if (const std::size_t chunk = next.fetch_add(1); chunk < chunks) {
        compute(chunk);
      } else {
        ready[written].wait(false, std::memory_order_acquire);
      }
    }
  }
  const int32_t length = writer.Finish();
  if (length <= MeasurementSignal::kTailLength) {
    m_samples.reset();
    return false;
  }
  m_fMin = fMin;
  m_fMax = fMax;
  m_leadIn = static_cast<int32_t>(CTestSignal::LeadIn(fMin));
  m_sweepLength = length - m_leadIn - MeasurementSignal::kTailLength;
  m_rate = std::log(fMax / fMin) / MeasurementSignal::kSweepSamples;
  m_size = static_cast<std::size_t>(length);
  return true;
}

std::size_t CSweepReference::ScratchSize() { return static_cast<std::size_t>(MeasurementSignal::kSweepSamples) + 1; }

std::size_t CSweepReference::MaxSize(double fMin) {
  // One period at the start frequency, the sweep and the tail, within the signal.
  const double leadIn = fMin > 0.0 ? CTestSignal::LeadIn(fMin) : 0.0;
  const double most = leadIn + MeasurementSignal::kSweepSamples + 1 + MeasurementSignal::kTailLength;
  return static_cast<std::size_t>(
      std::min(most, static_cast<double>(MeasurementSignal::kSignalSize - MeasurementSignal::kSweepPartStart)));
}

double CSweepReference::FrequencyAt(double index) const {
  const double i = std::clamp(index - m_leadIn, 0.0, static_cast<double>(m_sweepLength - 1));
  return m_fMin * std::exp(m_rate * i);
}
