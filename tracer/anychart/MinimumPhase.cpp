#include "tracer/anychart/MinimumPhase.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
constexpr double kPi = std::numbers::pi;
constexpr double kQuarterPiSquared = kPi * kPi / 4.0;  // the kernel's integral from 0 to infinity
// The magnitude is resampled at this many points an octave.
constexpr int kPointsPerOctave = 96;
// The end slopes are taken over this much of each end, in octaves.
constexpr double kEndSpanOctaves = 0.5;
// Below this the kernel's integral comes from its expansion at 0, above it
// from its exponential series.
constexpr double kSeriesFrom = 0.25;
constexpr double kFarAway = 40.0;
constexpr double kSeriesPrecision = 1e-18;

double Interpolate(const std::vector<double>& x, const std::vector<double>& y, double at) {
  if (at <= x.front()) return y.front();
  if (at >= x.back()) return y.back();
  const auto upper = std::upper_bound(x.begin(), x.end(), at);
  const std::size_t i = static_cast<std::size_t>(upper - x.begin());
  const double share = (at - x[i - 1]) / (x[i] - x[i - 1]);
  return y[i - 1] + share * (y[i] - y[i - 1]);
}
}  // namespace

double MinimumPhase::KernelIntegral(double x) {
  const double size = std::fabs(x);
  double value = 0.0;
  if (size == 0.0) return 0.0;
  if (size >= kFarAway) {
    value = kQuarterPiSquared;
  } else if (size < kSeriesFrom) {
    // ln coth(t/2) = ln 2 - ln t + t^2/12 - 7 t^4/1440 + 62 t^6/181440 - ...
    value = size * (1.0 + std::numbers::ln2) - size * std::log(size) + std::pow(size, 3) / 36.0 -
            7.0 * std::pow(size, 5) / 7200.0 + 62.0 * std::pow(size, 7) / 1270080.0;
  } else {
    // ln coth(t/2) = 2 sum over odd k of exp(-k t) / k
    const double q = std::exp(-size);
    const double q2 = q * q;
    double power = q;
    double tail = 0.0;
    for (int k = 1; power > kSeriesPrecision; k += 2, power *= q2)
      tail += power / (static_cast<double>(k) * k);
    value = kQuarterPiSquared - 2.0 * tail;
  }
  return x < 0.0 ? -value : value;
}

MinimumPhase::Band MinimumPhase::ValidBand(double lowest, double highest) { return {lowest * 2.0, highest / 2.0}; }

std::vector<double> MinimumPhase::PhaseDegrees(const std::vector<double>& frequencies,
                                               const std::vector<double>& logMagnitude) {
  const std::size_t n = frequencies.size();
  if (n < 2 || logMagnitude.size() != n) return {};
  std::vector<double> u(n);
  for (std::size_t i = 0; i < n; ++i)
    u[i] = std::log(frequencies[i]);
  // The magnitude on an even grid of ln f.
  const double h = std::numbers::ln2 / kPointsPerOctave;
  const int cells = std::max(1, static_cast<int>(std::ceil((u.back() - u.front()) / h)));
  const double step = (u.back() - u.front()) / cells;
  std::vector<double> grid(static_cast<std::size_t>(cells) + 1);
  std::vector<double> magnitude(grid.size());
  for (std::size_t j = 0; j < grid.size(); ++j) {
    grid[j] = u.front() + static_cast<double>(j) * step;
    magnitude[j] = Interpolate(u, logMagnitude, grid[j]);
  }
  const int endCells = std::clamp(static_cast<int>(std::lround(kEndSpanOctaves * std::numbers::ln2 / step)), 1, cells);
  const double lowSlope = (magnitude[static_cast<std::size_t>(endCells)] - magnitude[0]) / (endCells * step);
  const double highSlope =
      (magnitude.back() - magnitude[grid.size() - 1 - static_cast<std::size_t>(endCells)]) / (endCells * step);

  std::vector<double> phase(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double at = u[i];
    // Each cell's slope times the kernel's integral over the cell.
    double sum = lowSlope * (kQuarterPiSquared - KernelIntegral(at - grid.front())) +
                 highSlope * (kQuarterPiSquared + KernelIntegral(at - grid.back()));
    double previous = KernelIntegral(at - grid[0]);
    for (std::size_t j = 0; j + 1 < grid.size(); ++j) {
      const double next = KernelIntegral(at - grid[j + 1]);
      sum += (magnitude[j + 1] - magnitude[j]) / step * (previous - next);
      previous = next;
    }
    phase[i] = sum / kPi * 180.0 / kPi;
  }
  return phase;
}
