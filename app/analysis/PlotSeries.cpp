#include "app/analysis/PlotSeries.h"

#include <algorithm>
#include <cmath>

bool PlotSeries::ValueAt(double x, double& y) const {
  if (m_x.empty() || x < m_x.front() || x > m_x.back()) return false;
  const auto it = std::lower_bound(m_x.begin(), m_x.end(), x);
  const size_t i = static_cast<size_t>(it - m_x.begin());
  if (i == 0) {
    y = m_y[0];
    return std::isfinite(y);
  }
  const double x0 = m_x[i - 1], x1 = m_x[i];
  const double t = x1 > x0 ? (x - x0) / (x1 - x0) : 0.0;
  y = m_y[i - 1] + t * (m_y[i] - m_y[i - 1]);
  return std::isfinite(y);
}
