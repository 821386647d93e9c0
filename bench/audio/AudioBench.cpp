// Intake while the chord detector runs and while points are delivered, and
// the synthesis of the measurement signal. The counter x_realtime is the
// multiple of real time (48000 frames per second).
#include <benchmark/benchmark.h>

#include <memory>

#include "audio/MeasurementCore.h"
#include "audio/MeasurementSignal.h"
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
  auto core = std::make_unique<MeasurementCore>();
  core->SetMode(EMeasureMode::Measuring);
  uint32_t seed = 1;
  for (auto _ : state) {
    for (int32_t n = 0; n < kFrames; ++n) {
      const int32_t s = Noise(seed);
      core->Intake(s, -s);
    }
  }
  if (core->Triggered()) {
    state.SkipWithError("the detector fired on noise");
  }
  ReportRealTime(state, 1.0);
}

// Learns on silence and feeds the chord until the detector fires; every
// block after that gives a point once the skipped ones are past.
bool Detect(MeasurementCore& core) {
  auto signal = std::make_unique<MeasurementSignal>();
  signal->Build(20.0, 20000.0);
  core.SetMode(EMeasureMode::Measuring);
  for (int32_t n = 0; n < 17 * MeasurementCore::kBlockLength; ++n) {
    core.Intake(0, 0);
  }
  for (int32_t n = 0; n < MeasurementSignal::kChordLength && !core.Triggered(); ++n) {
    core.IntakeRecorded(signal->Chord()[n]);
  }
  for (int32_t n = 0; n < MeasurementCore::kSkippedBlocks * MeasurementCore::kBlockLength; ++n) {
    core.Intake(0, 0);
  }
  return core.Triggered();
}

void BM_IntakeDelivering(benchmark::State& state) {
  auto core = std::make_unique<MeasurementCore>();
  auto graph = std::make_unique<ResponseCurve>();
  if (!Detect(*core)) {
    state.SkipWithError("the chord was not detected");
    return;
  }
  core->SetCurve(graph.get());
  uint32_t seed = 1;
  for (auto _ : state) {
    state.PauseTiming();
    graph->ResetCurve();  // room for the 50 points of this second
    state.ResumeTiming();
    for (int32_t n = 0; n < kFrames; ++n) {
      const int32_t s = Noise(seed) << 8;
      core->Intake(s, s / 2);
    }
  }
  benchmark::DoNotOptimize(graph->PointCount());
  ReportRealTime(state, 1.0);
}

void BM_BuildTestSignal(benchmark::State& state) {
  auto signal = std::make_unique<MeasurementSignal>();
  int32_t length = 0;
  for (auto _ : state) {
    length = signal->Build(20.0, 20000.0);
    benchmark::DoNotOptimize(length);
  }
  ReportRealTime(state, length / static_cast<double>(MeasurementSignal::kRate));
}

}  // namespace

BENCHMARK(BM_IntakeDetecting)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntakeDelivering)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildTestSignal)->Unit(benchmark::kMillisecond);
