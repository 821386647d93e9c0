// Time of one curve extraction on a 1000 x 250 capture (target: 2 ms or less).
#include "tests/tracer/SyntheticCapture.h"
#include "tracer/CCurveExtractor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {
// A busy capture: a dark grid of five lines with two vertical lines, a
// label, and a curve that wanders over the grid.
SyntheticCapture BusyCapture() {
  SyntheticCapture capture;
  for (int row : {24, 74, 124, 174, 224})
    capture.HorizontalLine(row, 1, SyntheticCapture::kBlack);
  for (int column : {333, 666})
    capture.VerticalLine(column, 2, SyntheticCapture::kBlack);
  capture.Fill(700, 760, 20, 30, SyntheticCapture::kBlack);
  capture.Curve(0, kTraceColumns - 1,
                [](int c) { return 125 + static_cast<int>(std::lround(60.0 * std::sin(c / 70.0))); });
  return capture;
}

void ExtractCurve(benchmark::State& state) {
  const SyntheticCapture capture = BusyCapture();
  auto extractor = std::make_unique<CCurveExtractor>();
  int rows[kTraceColumns] = {};
  for (auto _ : state) {
    const bool ok = extractor->ExtractCurve(capture.m_bitmap, rows);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(rows);
    if (!ok) state.SkipWithError("extraction failed");
  }
}
}  // namespace

BENCHMARK(ExtractCurve)->Unit(benchmark::kMillisecond);
