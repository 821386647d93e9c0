// Time of tracing a 2000 x 1200 chart with three coloured curves by colour,
// against one extraction of the fixed 1000 x 250 frame (ExtractCurve): report
// the ratio of the medians.
#include "tracer/anychart/AxisMapping.h"
#include "tracer/anychart/ColourCurveTracer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
constexpr int kWidth = 2000;
constexpr int kHeight = 1200;
constexpr int kLeft = 150, kRight = 1900, kTop = 80, kBottom = 1080;  // the plot's frame
constexpr std::uint32_t kColours[] = {0x1F77B4, 0xFF7F0E, 0x2CA02C};

// A datasheet-like picture: white, a grey grid, a black frame and three
// curves three pixels thick that cross each other.
CTraceBitmap ThreeCurveChart() {
  CTraceBitmap picture;
  picture.m_width = kWidth;
  picture.m_height = kHeight;
  picture.m_bitsPerPixel = 32;
  picture.m_pixels.assign(static_cast<std::size_t>(kWidth) * kHeight, 0xFFFFFF);
  auto set = [&](int x, int y, std::uint32_t colour) {
    if (x >= 0 && y >= 0 && x < kWidth && y < kHeight)
      picture.m_pixels[static_cast<std::size_t>(kHeight - 1 - y) * kWidth + static_cast<std::size_t>(x)] = colour;
  };
  for (int x = kLeft; x <= kRight; x += 50)
    for (int y = kTop; y <= kBottom; ++y)
      set(x, y, 0xB0B0B0);
  for (int y = kTop; y <= kBottom; y += 50)
    for (int x = kLeft; x <= kRight; ++x)
      set(x, y, 0xB0B0B0);
  for (int x = kLeft; x <= kRight; ++x) {
    set(x, kTop, 0);
    set(x, kBottom, 0);
  }
  for (int y = kTop; y <= kBottom; ++y) {
    set(kLeft, y, 0);
    set(kRight, y, 0);
  }
  for (int k = 0; k < 3; ++k)
    for (int x = kLeft + 1; x < kRight; ++x) {
      const double t = (x - kLeft) / 300.0;
      const int y = 580 + static_cast<int>(std::lround(250.0 * std::sin(t + 0.9 * k) * std::cos(0.3 * t)));
      for (int d = -1; d <= 1; ++d)
        set(x, y + d, kColours[k]);
    }
  return picture;
}

void TraceThreeCurvesByColour(benchmark::State& state) {
  const CTraceBitmap picture = ThreeCurveChart();
  AxisCalibration calibration;
  calibration.m_xAxis[0] = {kLeft, kBottom, 10.0};
  calibration.m_xAxis[1] = {kRight, kBottom, 40000.0};
  calibration.m_yAxis[0] = {kLeft, kBottom, 40.0};
  calibration.m_yAxis[1] = {kLeft, kTop, 110.0};
  const AxisMapping mapping(calibration);
  std::vector<CurveColour> colours;
  for (std::uint32_t colour : kColours)
    colours.push_back({colour, 40.0});
  for (auto _ : state) {
    const ColourCurveTracer tracer(picture, mapping);
    const std::vector<TracedCurve> curves = tracer.Trace(colours);
    benchmark::DoNotOptimize(curves.data());
    if (std::any_of(curves.begin(), curves.end(), [](const TracedCurve& c) { return c.Empty(); }))
      state.SkipWithError("a curve was not found");
  }
}
}  // namespace

BENCHMARK(TraceThreeCurvesByColour)->Unit(benchmark::kMillisecond);
