// Intake while the chord detector runs and while points are delivered, and
// the synthesis of the measurement signal. The counter x_realtime is the
// multiple of real time (48000 frames per second).
#include <benchmark/benchmark.h>

#include <memory>

#include "audio/CAudio.h"
#include "curve/ResponseCurve.h"

namespace {

constexpr int32_t kFrames = 48000;  // one second of audio per iteration

void ReportRealTime(benchmark::State& state, double seconds) {
  state.counters["x_realtime"] =
      benchmark::Counter(seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Quiet noise: the detector learns and stays armed, never firing.
int32_t Noise(uint32_t& seed) {
  seed = seed * 1664525u + 1013904223u;
  return static_cast<int32_t>(seed >> 12) - (1 << 19);
}

void BM_IntakeDetecting(benchmark::State& state) {
  auto audio = std::make_unique<CAudio>(nullptr);
  audio->ResetMeasurement();
  audio->m_measuring.store(1);
  uint32_t seed = 1;
  for (auto _ : state) {
    for (int32_t n = 0; n < kFrames; ++n) {
      const int32_t s = Noise(seed);
      audio->IntakeFrame(s, -s);
    }
  }
  if (audio->m_triggered.load() != 0) {
    state.SkipWithError("the detector fired on noise");
  }
  ReportRealTime(state, 1.0);
}

void BM_IntakeDelivering(benchmark::State& state) {
  auto audio = std::make_unique<CAudio>(nullptr);
  auto graph = std::make_unique<ResponseCurve>();
  audio->SetGraph(graph.get());
  audio->ResetMeasurement();
  audio->m_measuring.store(1);
  audio->m_triggered.store(1);
  audio->m_blocksSinceTrigger.store(CAudio::kSkippedBlocks);
  uint32_t seed = 1;
  for (auto _ : state) {
    state.PauseTiming();
    graph->ResetCurve();  // room for the 50 points of this second
    state.ResumeTiming();
    for (int32_t n = 0; n < kFrames; ++n) {
      const int32_t s = Noise(seed) << 8;
      audio->IntakeFrame(s, s / 2);
    }
  }
  benchmark::DoNotOptimize(graph->PointCount());
  ReportRealTime(state, 1.0);
}

void BM_BuildTestSignal(benchmark::State& state) {
  auto audio = std::make_unique<CAudio>(nullptr);
  int32_t length = 0;
  for (auto _ : state) {
    length = audio->BuildTestSignal(20.0, 20000.0);
    benchmark::DoNotOptimize(length);
  }
  ReportRealTime(state, length / static_cast<double>(CAudio::kEngineRate));
}

}  // namespace

BENCHMARK(BM_IntakeDetecting)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntakeDelivering)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildTestSignal)->Unit(benchmark::kMillisecond);
