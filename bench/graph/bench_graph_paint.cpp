// One complete Paint of a 1001-point curve (frame, labels, curve, cursor read-out,
// caption) into the 1065 x 455 off-screen image. The graph repaints after every
// 20 ms block, so a paint must stay well inside a tenth of that: 2 ms.
#include "curve/ResponseCurve.h"
#include "graph/CGraphPainter.h"
#include "graph/CGraphView.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <cmath>
#include <cstdlib>

namespace {

void BM_PaintFullCurve(benchmark::State& state) {
  ResponseCurve graph;
  graph.ResetCurve();
  for (int i = 0; i < ResponseCurve::kMaxPoints; ++i)
    graph.AddPoint(-40.0 + 25.0 * std::sin(i / 37.0));
  CGraphView view;
  view.m_graphCaption = "Phonometrica Capture";
  view.m_showSmoothed = state.range(0) != 0;
  if (view.m_showSmoothed) graph.Smooth();
  CGraphPainter painter(graph);
  painter.Plot().m_cursorColumn = 500;
  for (auto _ : state) {
    painter.Paint(view);
    benchmark::DoNotOptimize(painter.Image().constBits());
  }
}
BENCHMARK(BM_PaintFullCurve)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The frame alone (an empty curve), to tell the frame's cost from the curve's.
void BM_PaintFrameOnly(benchmark::State& state) {
  ResponseCurve graph;
  CGraphPainter painter(graph);
  const CGraphView view;
  for (auto _ : state) {
    painter.Paint(view);
    benchmark::DoNotOptimize(painter.Image().constBits());
  }
}
BENCHMARK(BM_PaintFrameOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
