/*
 * Reads traced curves at a shared list of frequencies and adds minimum phase to them. TracedRange
 * finds the frequency span the non-empty curves cover. Sample reads one curve at the given
 * frequencies through the AxisMapping, leaving NaN outside its traced span. AddMinimumPhase
 * converts each curve's values to nepers, runs MinimumPhase over the traced points only, and
 * spreads the phases back over the full frequency list.
 */
#include "tracer/anychart/ResponseTable.h"

#include "tracer/anychart/MinimumPhase.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {
// dB to nepers: ln |H| = dB x ln(10) / 20.
const double kNepersPerDb = std::numbers::ln10 / 20.0;
}  // namespace

bool ResponseTable::TracedRange(const std::vector<TracedCurve>& curves, const AxisMapping& mapping, double& low,
                                double& high) {
  // Starts inverted, so the first traced end sets both bounds; with no non-empty curve, high stays
  // 0 and the result is false.
  low = std::numeric_limits<double>::max();
  high = 0.0;
  for (const TracedCurve& curve : curves) {
    if (curve.Empty()) continue;
    // Only the two end positions are mapped, because the ends of monotonic positions bound the
    // curve's frequencies in either direction.
    for (double position : {curve.m_xPosition.front(), curve.m_xPosition.back()}) {
      const double frequency = mapping.XValue(position);
      low = std::min(low, frequency);
      high = std::max(high, frequency);
    }
  }
  // Also false when every curve spans a single frequency, since then low equals high.
  return high > 0.0 && low < high;
}

std::vector<double> ResponseTable::Sample(const TracedCurve& curve, const AxisMapping& mapping,
                                          const std::vector<double>& frequencies) {
  std::vector<double> values(frequencies.size(), std::numeric_limits<double>::quiet_NaN());
  // With fewer than two samples there is no segment to interpolate, so every value stays NaN.
  if (curve.m_xPosition.size() < 2) return values;
  const std::vector<double>& x = curve.m_xPosition;
  // A chart may run its frequencies right to left; the samples then fall.
  const bool rising = x.back() > x.front();
  for (std::size_t i = 0; i < frequencies.size(); ++i) {
    const double at = mapping.XPositionOf(frequencies[i]);
    const double lo = std::min(x.front(), x.back());
    const double hi = std::max(x.front(), x.back());
    // Written as a negation so that a NaN position is skipped as well.
    if (!(at >= lo && at <= hi)) continue;
    const auto upper = rising ? std::upper_bound(x.begin(), x.end(), at)
                              : std::upper_bound(x.begin(), x.end(), at, std::greater<double>());
    // Clamped so that k-1 and k form a valid pair even when at lies on the last sample, where
    // upper_bound returns end. Example: x = {10, 20, 30} and at = 30 give 3, clamped to 2, share
    // 1.
    const std::size_t k = std::clamp<std::size_t>(static_cast<std::size_t>(upper - x.begin()), 1, x.size() - 1);
    const double share = (at - x[k - 1]) / (x[k] - x[k - 1]);
    const double y = curve.m_yPosition[k - 1] + share * (curve.m_yPosition[k] - curve.m_yPosition[k - 1]);
    values[i] = mapping.YValue(y);
  }
  return values;
}

void ResponseTable::AddMinimumPhase(double& validLow, double& validHigh) {
  validLow = std::numeric_limits<double>::max();
  validHigh = 0.0;
  for (Curve& curve : m_curves) {
    std::vector<double> frequencies;
    std::vector<double> magnitude;
    for (std::size_t i = 0; i < m_frequency.size(); ++i) {
      const double value = curve.m_value[i];
      // On a logarithmic axis, values at or below 0 have no logarithm and are dropped.
      if (std::isnan(value) || (m_logValues && !(value > 0.0))) continue;
      frequencies.push_back(m_frequency[i]);
      // Example: 6 dB becomes 6 x 0.1151 = 0.691 nepers; 8 ohms on a log axis becomes ln 8 =
      // 2.079.
      magnitude.push_back(m_logValues ? std::log(value) : value * kNepersPerDb);
    }
    // Reset first, so a curve whose phase cannot be computed ends with NaN everywhere instead of
    // old values.
    curve.m_phase.assign(m_frequency.size(), std::numeric_limits<double>::quiet_NaN());
    const std::vector<double> phase = MinimumPhase::PhaseDegrees(frequencies, magnitude);
    if (phase.empty()) continue;
    std::size_t k = 0;
    // frequencies is an ordered subsequence of m_frequency, so one forward walk pairs each kept
    // frequency with its phase.
    for (std::size_t i = 0; i < m_frequency.size() && k < frequencies.size(); ++i)
      if (m_frequency[i] == frequencies[k]) curve.m_phase[i] = phase[k++];
    // The valid band lies one octave inside this curve's first and last kept frequencies, and the
    // widest union over all curves is reported. If no curve yields phase, the outputs stay at
    // their inverted start values.
    const MinimumPhase::Band band = MinimumPhase::ValidBand(frequencies.front(), frequencies.back());
    validLow = std::min(validLow, band.m_low);
    validHigh = std::max(validHigh, band.m_high);
  }
}
