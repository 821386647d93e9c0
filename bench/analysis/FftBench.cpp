// The FFT work of the sweep analysis alone: the transforms of one 20-20000 Hz
// recording's size, the whole deconvolution, and the cheap re-gating a window
// reruns while a gate is dragged.
#include <benchmark/benchmark.h>

#include <vector>

#include "analysis/CFftPlans.h"
#include "analysis/CResponseBuilder.h"
#include "analysis/CSweepDeconvolver.h"
#include "analysis/CSweepReference.h"

namespace {

constexpr double kFMin = 20.0;
constexpr double kFMax = 20000.0;
constexpr int32_t kPlacement = 1000;
constexpr int32_t kSweepPart = 72000;
constexpr int32_t kRecordedSweep = 962401 - 1900;  // as the program saves a measurement

const CSweepReference& Reference() {
  static const CSweepReference reference = [] {
    CSweepReference r;
    r.Build(kFMin, kFMax);
    return r;
  }();
  return reference;
}

// The played signal at half scale, placed and cut as a saved recording.
const std::vector<int16_t>& Recording() {
  static const std::vector<int16_t> recording = [] {
    const int16_t* x = Reference().Samples();
    std::vector<int16_t> out(kPlacement + kSweepPart + kRecordedSweep, 0);
    for (int32_t i = 0; i < kRecordedSweep; ++i)
      out[kPlacement + kSweepPart + i] = static_cast<int16_t>(x[i] / 2);
    return out;
  }();
  return recording;
}

void BM_ForwardAndInverse(benchmark::State& state) {
  const std::size_t n = CFftPlans::GoodSize(static_cast<std::size_t>(state.range(0)));
  CBulkArray<double> buffer = CFftPlans::Buffer(n);
  CFftPlans::Forward(n, buffer.get(), buffer.get());  // the plan is made outside the timing
  for (auto _ : state) {
    CFftPlans::Forward(n, buffer.get(), buffer.get());
    CFftPlans::Inverse(n, buffer.get(), buffer.get());
    benchmark::ClobberMemory();
  }
  state.counters["n"] = static_cast<double>(n);
}
// The coarse search's size, a recording's (a million points) and the power of two above.
BENCHMARK(BM_ForwardAndInverse)->Arg(1 << 17)->Arg(1000000)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void BM_Deconvolve(benchmark::State& state) {
  const std::vector<int16_t>& y = Recording();
  CDeconvolution d;
  for (auto _ : state) {
    benchmark::DoNotOptimize(CSweepDeconvolver::Run(y.data(), static_cast<int32_t>(y.size()), Reference(), d));
  }
}
BENCHMARK(BM_Deconvolve)->Unit(benchmark::kMillisecond);

void BM_Regate(benchmark::State& state) {
  const std::vector<int16_t>& y = Recording();
  CDeconvolution d;
  CSweepDeconvolver::Run(y.data(), static_cast<int32_t>(y.size()), Reference(), d);
  CResponseOptions options;
  options.m_gateMs = static_cast<double>(state.range(0));
  CResponse r;
  for (auto _ : state) {
    CResponseBuilder::Build(d, options, r);
    benchmark::DoNotOptimize(r.m_levelDb.data());
  }
}
BENCHMARK(BM_Regate)->Arg(0)->Arg(5)->Unit(benchmark::kMillisecond);

}  // namespace
