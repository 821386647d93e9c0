// The curve's two costs. Appending runs on the engine's producer thread once per
// 20 ms block: x_realtime is the multiple of real time of a whole 1001-point
// measurement (corrected, with the repaint notification). Smoothing runs on the
// user-interface thread before a paint: x_budget is how many smoothings fit in
// the 2 ms a paint may take.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "curve/ResponseCurve.h"

namespace {

constexpr double kBlockSeconds = 960.0 / 48000.0;  // one point per analysis block
constexpr double kPaintBudgetSeconds = 0.002;

void Rate(benchmark::State& state, const char* name, double seconds) {
  state.counters[name] =
      benchmark::Counter(seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

double Level(int32_t i) { return -40.0 + 25.0 * std::sin(i / 37.0); }

void BM_AppendWholeCurve(benchmark::State& state) {
  auto graph = std::make_unique<ResponseCurve>();
  int repaints = 0;
  graph->SetNotifications(
      &repaints, [](void* c) { ++*static_cast<int*>(c); }, nullptr);
  // A 10 dB tilt over the range: a correction on every point.
  graph->SetCalibration(CCalibrationPoints::FromPoints({{20.0, 0.0}, {20000.0, 10.0}}), 20.0, 20000.0);
  graph->SetCorrectionActive(true);
  for (auto _ : state) {
    graph->ResetCurve();
    for (int32_t i = 0; i < ResponseCurve::kMaxPoints; ++i)
      graph->AddPoint(Level(i));
    benchmark::DoNotOptimize(graph->Level(ResponseCurve::kMaxPoints - 1));
  }
  if (graph->PointCount() != ResponseCurve::kMaxPoints) state.SkipWithError("the curve did not fill");
  Rate(state, "x_realtime", kBlockSeconds * ResponseCurve::kMaxPoints);
}
BENCHMARK(BM_AppendWholeCurve)->Unit(benchmark::kMicrosecond);

void BM_Smooth(benchmark::State& state) {
  auto graph = std::make_unique<ResponseCurve>();
  for (int32_t i = 0; i < ResponseCurve::kMaxPoints; ++i)
    graph->AddPoint(Level(i));
  for (auto _ : state) {
    graph->Smooth();
    benchmark::DoNotOptimize(graph->SmoothedLevel(500));
  }
  Rate(state, "x_budget", kPaintBudgetSeconds);
}
BENCHMARK(BM_Smooth)->Unit(benchmark::kMicrosecond);

}  // namespace
