// The curve's two costs. Appending runs on the engine's producer thread once per
// 20 ms block: x_realtime is the multiple of real time of a whole 1001-point
// measurement (corrected, with the repaint notification). Smoothing runs on the
// user-interface thread before a paint: x_budget is how many smoothings fit in
// the 2 ms a paint may take.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "curve/CGraphical.h"

namespace {

constexpr double kBlockSeconds = 960.0 / 48000.0;  // one point per analysis block
constexpr double kPaintBudgetSeconds = 0.002;

void Rate(benchmark::State& state, const char* name, double seconds) {
  state.counters[name] =
      benchmark::Counter(seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

double Level(int32_t i) { return -40.0 + 25.0 * std::sin(i / 37.0); }

void BM_AppendWholeCurve(benchmark::State& state) {
  auto graph = std::make_unique<CGraphical>();
  int repaints = 0;
  graph->SetNotifications(
      &repaints, [](void* c) { ++*static_cast<int*>(c); }, nullptr);
  for (int32_t i = 0; i < CGraphical::kCorrectionSize; ++i)
    graph->m_calibCorrection[i] = 0.01 * i;
  graph->SetCorrectionActive(true);
  for (auto _ : state) {
    graph->ResetCurve();
    for (int32_t i = 0; i < CGraphical::kMaxPoints; ++i)
      graph->AddPoint(Level(i));
    benchmark::DoNotOptimize(graph->RawPoint(CGraphical::kMaxPoints - 1));
  }
  if (graph->PointCount() != CGraphical::kMaxPoints) state.SkipWithError("the curve did not fill");
  Rate(state, "x_realtime", kBlockSeconds * CGraphical::kMaxPoints);
}
BENCHMARK(BM_AppendWholeCurve)->Unit(benchmark::kMicrosecond);

void BM_Smooth(benchmark::State& state) {
  auto graph = std::make_unique<CGraphical>();
  for (int32_t i = 0; i < CGraphical::kMaxPoints; ++i)
    graph->AddPoint(Level(i));
  for (auto _ : state) {
    graph->Smooth();
    benchmark::DoNotOptimize(graph->m_smoothCurve[500]);
  }
  Rate(state, "x_budget", kPaintBudgetSeconds);
}
BENCHMARK(BM_Smooth)->Unit(benchmark::kMicrosecond);

}  // namespace
