/*
 * Builds the cumulative spectral decay from the linear impulse-response segment. For each slice it
 * copies the samples from just before the slice's time to a common end. It tapers both ends with
 * half-Hann ramps and gets a level per frequency from CResponseBuilder::Levels. Slice times step
 * from 0 and stop early once a start reaches the fade-out or its rise would begin before the
 * stored samples. Fewer rows than asked can therefore result.
 */
#include "analysis/CWaterfall.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "analysis/CDeconvolution.h"
#include "analysis/CResponseBuilder.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kSamplesPerMs = CDeconvolution::kRate / 1000.0;

double WindowMs(const CWaterfallOptions& o) {
  // A window of zero or less falls back to 20 ms.
  return o.m_windowMs > 0.0 ? o.m_windowMs : CWaterfallOptions::kUngatedWindowMs;
}

double StepMs(const CWaterfallOptions& o) {
  // Example: the default 20 ms and 30 slices give 0.6·20/30 = 0.4 ms, so slices run at 0, 0.4, …
  // 11.6 ms.
  return o.m_stepMs > 0.0 ? o.m_stepMs : CWaterfall::kSpan * WindowMs(o) / std::max(1, o.m_slices);
}

}  // namespace

bool CWaterfall::Valid(const CWaterfallOptions& o) {
  // The last slice still opens before the common fade-out begins.
  return o.m_slices >= 1 && (o.m_slices - 1) * StepMs(o) < 0.75 * WindowMs(o);
}

CTimeFrequency CWaterfall::Compute(const CDeconvolution& d, const std::vector<double>& frequency,
                                   const CWaterfallOptions& o) {
  const CImpulseSegment& s = d.m_linear;
  const int32_t stored = static_cast<int32_t>(s.m_samples.size()) - s.m_lead;
  // The common end is cut short when the segment stores less than the window. The fade-out and the
  // description then follow the shorter end.
  const int32_t end = std::min(stored, static_cast<int32_t>(std::lround(WindowMs(o) * kSamplesPerMs)));
  const int32_t fall = end / 4;
  const int32_t rise = static_cast<int32_t>(std::lround(kRiseMs * kSamplesPerMs));
  std::vector<double> times;
  std::vector<std::vector<double>> levels;
  for (int32_t k = 0; k < o.m_slices; ++k) {
    const double startMs = k * StepMs(o);
    const int32_t start = static_cast<int32_t>(std::lround(startMs * kSamplesPerMs));
    const int32_t open = start - rise;  // the rise ends at the slice's time: slice 0 keeps the whole peak
    // Once one slice fails, later ones would too, so the loop stops.
    if (start >= end - fall || s.m_lead + open < 0) break;
    std::vector<double> g(s.m_samples.begin() + s.m_lead + open, s.m_samples.begin() + s.m_lead + end);
    for (int32_t i = 0; i < rise; ++i)
      g[static_cast<size_t>(i)] *= 0.5 - 0.5 * std::cos(kPi * i / rise);
    for (int32_t i = 0; i < fall; ++i)
      g[g.size() - 1 - static_cast<size_t>(i)] *= 0.5 - 0.5 * std::cos(kPi * i / fall);
    times.push_back(startMs);
    // -open gives where time zero lies within g. It is negative for slices that start later than
    // the rise.
    levels.push_back(CResponseBuilder::Levels(g, -open, frequency, d.m_fMin, o.m_calibration));
  }
  char window[200];
  std::snprintf(
      window, sizeof window,
      "each slice from its time to %.3g ms after the peak, opening over the %.3g ms before it (half Hann), the last "
      "%.3g ms fading out (half Hann)",
      end / kSamplesPerMs, kRiseMs, fall / kSamplesPerMs);
  return CTimeFrequency(frequency, std::move(times), std::move(levels), window);
}
