/*
 * Slides a Hann window along the deconvolution's linear impulse response, one frame every kHopMs
 * from kBeforeMs before the peak to endMs after it. Each frame is measured with
 * CResponseBuilder::Levels at the caller's frequencies, with the low edge and calibration handled
 * as for a gated response. The result pairs frame-centre times, in ms from the peak, with one row
 * of levels per frame, plus a text description.
 */
#include "analysis/CSpectrogram.h"

#include <cmath>
#include <cstdio>

#include "analysis/CDeconvolution.h"
#include "analysis/CResponseBuilder.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kSamplesPerMs = CDeconvolution::kRate / 1000.0;

}  // namespace

CTimeFrequency CSpectrogram::Compute(const CDeconvolution& d, const std::vector<double>& frequency, double endMs,
                                     const CCalibrationPoints* calibration) {
  const CImpulseSegment& s = d.m_linear;
  const double lastMs = endMs > 0.0 ? endMs : kUngatedEndMs;
  const int32_t length = static_cast<int32_t>(std::lround(kFrameMs * kSamplesPerMs));
  const int32_t hop = static_cast<int32_t>(std::lround(kHopMs * kSamplesPerMs));
  std::vector<double> window(static_cast<size_t>(length));
  for (int32_t i = 0; i < length; ++i)
    window[static_cast<size_t>(i)] = 0.5 - 0.5 * std::cos(2.0 * kPi * (i + 0.5) / length);
  std::vector<double> times;
  std::vector<std::vector<double>> levels;
  const int32_t first = -static_cast<int32_t>(std::lround(kBeforeMs * kSamplesPerMs));
  const int32_t last = static_cast<int32_t>(std::lround(lastMs * kSamplesPerMs));
  std::vector<double> g(static_cast<size_t>(length));
  // With the defaults and whole-sample steps, frames are centred every 0.5 ms from -5 ms to 50 ms,
  // 111 in all.
  for (int32_t centre = first; centre <= last; centre += hop) {
    const int32_t from = centre - length / 2;  // from the peak
    for (int32_t i = 0; i < length; ++i) {
      // Frame sample i lies at the peak plus from plus i in the stored segment. Positions outside
      // it are zero, so early or late frames are partly empty.
      const int32_t at = s.m_lead + from + i;
      const bool stored = at >= 0 && at < static_cast<int32_t>(s.m_samples.size());
      g[static_cast<size_t>(i)] = stored ? window[static_cast<size_t>(i)] * s.m_samples[static_cast<size_t>(at)] : 0.0;
    }
    times.push_back(centre / kSamplesPerMs);
    // -from is where the peak falls within the frame, half the frame length for the frame centred
    // on it.
    levels.push_back(CResponseBuilder::Levels(g, -from, frequency, d.m_fMin, calibration));
  }
  char description[160];
  std::snprintf(description, sizeof description, "Hann frames of %.3g ms, one every %.3g ms, timed at their centre",
                kFrameMs, kHopMs);
  return CTimeFrequency(frequency, std::move(times), std::move(levels), description);
}
