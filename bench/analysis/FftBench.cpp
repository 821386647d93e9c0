// The FFT work of the sweep analysis alone: the transforms of one 20-20000 Hz
// recording's size, the whole deconvolution, the cheap re-gating a window
// reruns while a gate is dragged, and the views derived from the impulse
// response (to set against one deconvolution: run with
// --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true and
// take the medians).
#include <benchmark/benchmark.h>

#include <vector>

#include "analysis/CClockDrift.h"
#include "analysis/CFftPlans.h"
#include "analysis/CGroupDelay.h"
#include "analysis/CMinimumPhase.h"
#include "analysis/CResponseBuilder.h"
#include "analysis/CSonogram.h"
#include "analysis/CSweepDeconvolver.h"
#include "analysis/CSweepReference.h"
#include "analysis/CWaterfall.h"
#include "analysis/SweepIntegrity.h"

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

// The check for a second or a foreign sweep every measurement and analysis
// makes beside the deconvolution.
void BM_SweepIntegrity(benchmark::State& state) {
  const std::vector<int16_t>& y = Recording();
  for (auto _ : state) {
    benchmark::DoNotOptimize(SweepIntegrity::Examine(y.data(), static_cast<int32_t>(y.size()), kFMin, kFMax, 1));
  }
}
BENCHMARK(BM_SweepIntegrity)->Unit(benchmark::kMillisecond);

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

// One deconvolution and its ungated response on the default grid, made once.
struct CAnalysed {
  CDeconvolution m_d;
  CResponse m_response;
};

const CAnalysed& Analysed() {
  static const CAnalysed analysed = [] {
    CAnalysed a;
    const std::vector<int16_t>& y = Recording();
    CSweepDeconvolver::Run(y.data(), static_cast<int32_t>(y.size()), Reference(), a.m_d);
    CResponseBuilder::Build(a.m_d, CResponseOptions{}, a.m_response);
    return a;
  }();
  return analysed;
}

// The waterfall with its defaults (30 slices, 20 ms), and through a 5 ms gate.
void BM_Waterfall(benchmark::State& state) {
  const CAnalysed& a = Analysed();
  CWaterfallOptions options;
  options.m_windowMs = static_cast<double>(state.range(0));
  for (auto _ : state)
    benchmark::DoNotOptimize(CWaterfall::Compute(a.m_d, a.m_response.m_frequency, options).LevelDb().data());
}
BENCHMARK(BM_Waterfall)->Arg(20)->Arg(5)->Unit(benchmark::kMillisecond);

void BM_GroupDelayAndMinimumPhase(benchmark::State& state) {
  const CAnalysed& a = Analysed();
  for (auto _ : state) {
    const CGroupDelay delay(a.m_d, a.m_response.m_frequency, 0.0);
    const CMinimumPhase phase(a.m_d, a.m_response, delay, CMinimumPhaseOptions{});
    benchmark::DoNotOptimize(phase.ExcessDelayMs().data());
  }
}
BENCHMARK(BM_GroupDelayAndMinimumPhase)->Unit(benchmark::kMillisecond);

void BM_Spectrogram(benchmark::State& state) {
  const CAnalysed& a = Analysed();
  for (auto _ : state)
    benchmark::DoNotOptimize(CSonogram::Compute(a.m_d, a.m_response.m_frequency, 0.0, nullptr).LevelDb().data());
}
BENCHMARK(BM_Spectrogram)->Unit(benchmark::kMillisecond);

// The drift's estimate (every response runs it) and the correction (asked for).
void BM_ClockDrift(benchmark::State& state) {
  const std::vector<int16_t>& y = Recording();
  const CAnalysed& a = Analysed();
  for (auto _ : state) {
    if (state.range(0) == 0)
      benchmark::DoNotOptimize(CClockDrift::EstimatePpm(y.data(), static_cast<int32_t>(y.size()), a.m_d.m_delay));
    else
      benchmark::DoNotOptimize(CClockDrift::Correct(y.data(), static_cast<int32_t>(y.size()), 50.0).data());
  }
}
BENCHMARK(BM_ClockDrift)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
