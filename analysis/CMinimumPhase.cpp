#include "analysis/CMinimumPhase.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

#include "analysis/CFftPlans.h"
#include "analysis/CGroupDelay.h"
#include "analysis/CRegularisedDivision.h"
#include "analysis/CResponseBuilder.h"

namespace {

// 0.37 Hz bins: fine beside a 500 ms window, and below the size whose bins
// the transform reorders.
constexpr std::size_t kSize = 524288;
constexpr double kFitOctaves = 1.0 / 3.0;
constexpr double kMaxSlope = 4.0;                                 // |level| ~ f^4 at most: 24 dB per octave
constexpr double kDbPerNeperOctave = 20.0 * 0.30102999566398120;  // f^s: 20 log10(2) s dB per octave

struct CLine {
  double m_at = 0.0;     // ln level at the band's edge
  double m_slope = 0.0;  // d ln level / d ln f
};

// The least-squares line of ln level over ln f, for bins [from, to], as a
// value at edgeHz and a slope clamped to [lowest, highest].
CLine Fit(const std::vector<double>& level, std::size_t from, std::size_t to, double binHz, double edgeHz,
          double lowest, double highest) {
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  const double count = static_cast<double>(to - from + 1);
  for (std::size_t k = from; k <= to; ++k) {
    const double x = std::log(k * binHz / edgeHz);
    sx += x;
    sy += level[k];
    sxx += x * x;
    sxy += x * level[k];
  }
  const double spread = count * sxx - sx * sx;
  const double slope = spread > 0.0 ? (count * sxy - sx * sy) / spread : 0.0;
  CLine line;
  line.m_slope = std::clamp(slope, lowest, highest);
  line.m_at = (sy - line.m_slope * sx) / count;
  return line;
}

// v at frequency f from values one a bin, linearly between bins.
double AtFrequency(const std::vector<double>& v, double f, double binHz) {
  const double x = f / binHz;
  const std::size_t k = std::min(static_cast<std::size_t>(x), v.size() - 2);
  return v[k] + (v[k + 1] - v[k]) * (x - static_cast<double>(k));
}

}  // namespace

CMinimumPhase::CMinimumPhase(const CDeconvolution& d, const CResponse& response, const CGroupDelay& delay,
                             const CMinimumPhaseOptions& options)
    : m_frequency(response.m_frequency), m_phaseDeg(response.m_phaseDeg), m_delayMs(delay.DelayMs()) {
  const std::size_t n = kSize;
  const std::size_t half = n / 2;
  const double binHz = static_cast<double>(CDeconvolution::kRate) / n;
  m_fromHz = options.m_fromHz > 0.0 ? std::max(options.m_fromHz, d.m_fMin) : d.m_fMin;
  m_toHz = options.m_toHz > 0.0 ? std::min(options.m_toHz, d.m_fTop) : d.m_fTop;
  const std::size_t from = static_cast<std::size_t>(std::ceil(m_fromHz / binHz));
  const std::size_t to = std::min(half - 1, static_cast<std::size_t>(std::floor(m_toHz / binHz)));

  // The level a bin, the low edge taken off: ln |H|.
  const CWindowedImpulse w = CResponseBuilder::Gated(d, options.m_gateMs);
  CBulkArray<double> buffer = CFftPlans::Buffer(n);
  std::copy(w.m_samples.begin(), w.m_samples.begin() + std::min(w.m_samples.size(), n), buffer.get());
  CFftPlans::Forward(n, buffer.get(), buffer.get());
  std::vector<double> level(half + 1);
  const std::complex<double>* bins = CFftPlans::Bins(buffer.get());
  for (std::size_t k = from; k <= to; ++k) {
    const double f = k * binHz;
    level[k] =
        std::log(std::abs(bins[CFftPlans::Position(n, k)]) / std::abs(CRegularisedDivision::LowEdge(f, d.m_fMin)));
  }
  // The extensions beyond the band.
  const std::size_t lowFit = std::min(to, static_cast<std::size_t>(m_fromHz * std::exp2(kFitOctaves) / binHz));
  const std::size_t highFit =
      std::max(from, static_cast<std::size_t>(std::ceil(m_toHz * std::exp2(-kFitOctaves) / binHz)));
  const CLine low = Fit(level, from, lowFit, binHz, m_fromHz, -kMaxSlope, kMaxSlope);
  const CLine high = Fit(level, highFit, to, binHz, m_toHz, -kMaxSlope, kMaxSlope);
  m_lowSlopeDb = low.m_slope * kDbPerNeperOctave;
  m_highSlopeDb = high.m_slope * kDbPerNeperOctave;
  // From the edge bins' own levels, so that the level has no step there.
  for (std::size_t k = 1; k < from; ++k)
    level[k] = level[from] + low.m_slope * std::log(static_cast<double>(k) / from);
  for (std::size_t k = to + 1; k <= half; ++k)
    level[k] = level[to] + high.m_slope * std::log(static_cast<double>(k) / to);
  level[0] = level[1];

  // The real cepstrum, folded onto positive times, is the log spectrum of the
  // minimum-phase system of that level: its imaginary part is the phase, and
  // the transform of t c(t) its group delay.
  std::complex<double>* spectrum = CFftPlans::Bins(buffer.get());
  for (std::size_t k = 0; k <= half; ++k)
    spectrum[CFftPlans::Position(n, k)] = level[k];
  CFftPlans::Inverse(n, buffer.get(), buffer.get());
  std::vector<double> cepstrum(buffer.get(), buffer.get() + n);
  for (std::size_t m = 0; m < n; ++m) {
    const double fold = m == 0 || m == half ? 1.0 : m < half ? 2.0 : 0.0;
    cepstrum[m] *= fold / static_cast<double>(n);
  }
  std::vector<double> phase(half + 1), groupDelay(half + 1);
  std::copy(cepstrum.begin(), cepstrum.end(), buffer.get());
  CFftPlans::Forward(n, buffer.get(), buffer.get());
  for (std::size_t k = 0; k <= half; ++k)
    phase[k] = std::imag(spectrum[CFftPlans::Position(n, k)]);
  for (std::size_t m = 0; m < n; ++m)
    buffer[m] = static_cast<double>(m) * cepstrum[m];
  CFftPlans::Forward(n, buffer.get(), buffer.get());
  for (std::size_t k = 0; k <= half; ++k)
    groupDelay[k] = std::real(spectrum[CFftPlans::Position(n, k)]);

  const std::size_t count = m_frequency.size();
  m_minimumDeg.resize(count);
  m_excessDeg.resize(count);
  m_minimumDelayMs.resize(count);
  m_excessDelayMs.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const double f = m_frequency[i];
    m_minimumDeg[i] = AtFrequency(phase, f, binHz) * 180.0 / std::numbers::pi;
    m_minimumDelayMs[i] = AtFrequency(groupDelay, f, binHz) * 1000.0 / CDeconvolution::kRate;
    m_excessDelayMs[i] = m_delayMs[i] - m_minimumDelayMs[i];
  }
  // The excess phase on the branch nearest zero at the band's start.
  double turn = 0.0;
  for (std::size_t i = 0; i < count; ++i) {
    if (i == 0 || m_frequency[i] <= m_fromHz) turn = 360.0 * std::round((m_phaseDeg[i] - m_minimumDeg[i]) / 360.0);
  }
  for (std::size_t i = 0; i < count; ++i)
    m_excessDeg[i] = m_phaseDeg[i] - m_minimumDeg[i] - turn;
}
