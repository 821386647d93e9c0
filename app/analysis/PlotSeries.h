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
  bool m_inReadout = true;  // its value under the cursor is read out

  // y at x by linear interpolation; false outside the curve.
  bool ValueAt(double x, double& y) const;
};

// Levels over x and y drawn as colours (a spectrogram): m_level[y][x] in dB,
// coloured from m_topDb - m_spanDb (dark) to m_topDb (bright).
struct PlotMap {
  std::vector<double> m_x, m_y;
  std::vector<std::vector<double>> m_level;
  double m_topDb = 0.0;
  double m_spanDb = 60.0;

  bool Empty() const { return m_x.empty() || m_y.empty(); }
  // The level at (x, y), from the nearest cell; false outside the map.
  bool LevelAt(double x, double y, double& level) const;
};
