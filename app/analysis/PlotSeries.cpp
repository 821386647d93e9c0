/*
 * Cursor readout lookups for the analysis plot: linear interpolation along a curve, and the
 * nearest cell of a level map. Both use lower_bound, so m_x (and a map's m_y) must be ascending.
 * Both report false outside the range or when the value found is not finite.
 */
#include "app/analysis/PlotSeries.h"

#include <algorithm>
#include <cmath>

// With m_x {1,3}, m_y {10,20} and x=2: lower_bound gives i=1, t=0.5, so y=15.
bool PlotSeries::ValueAt(double x, double& y) const {
  if (m_x.empty() || x < m_x.front() || x > m_x.back()) return false;
  const auto it = std::lower_bound(m_x.begin(), m_x.end(), x);
  const size_t i = static_cast<size_t>(it - m_x.begin());
  // i is 0 only when x equals the first point.
  if (i == 0) {
    y = m_y[0];
    return std::isfinite(y);
  }
  const double x0 = m_x[i - 1], x1 = m_x[i];
  // Two equal x values give t=0, which takes the left point instead of dividing by zero.
  const double t = x1 > x0 ? (x - x0) / (x1 - x0) : 0.0;
  y = m_y[i - 1] + t * (m_y[i] - m_y[i - 1]);
  return std::isfinite(y);
}

namespace {
// The index of the value nearest v in the ascending values; -1 outside them.
long Nearest(const std::vector<double>& values, double v) {
  if (values.empty() || v < values.front() || v > values.back()) return -1;
  const auto it = std::lower_bound(values.begin(), values.end(), v);
  const long i = static_cast<long>(it - values.begin());
  // A tie goes to the upper value: with {1,3} and v=2, 2-1 < 3-2 is false, so index 1 is returned.
  if (i > 0 && (it == values.end() || v - values[static_cast<size_t>(i - 1)] < *it - v)) return i - 1;
  return i;
}
}  // namespace

bool PlotMap::LevelAt(double x, double y, double& level) const {
  const long i = Nearest(m_x, x), j = Nearest(m_y, y);
  if (i < 0 || j < 0) return false;
  // m_level is indexed [y][x], so the row comes from j.
  level = m_level[static_cast<size_t>(j)][static_cast<size_t>(i)];
  return std::isfinite(level);
}
