#pragma once
// One curve of an analysis plot: its points, how it is drawn and named.
#include <QColor>
#include <QString>

#include <vector>

struct PlotSeries {
  QString m_name;
  QColor m_colour;
  std::vector<double> m_x;
  std::vector<double> m_y;
  bool m_rightAxis = false;  // against the second (right) axis
  bool m_dashed = false;
  bool m_inLegend = true;

  // y at x by linear interpolation; false outside the curve.
  bool ValueAt(double x, double& y) const;
};
