#pragma once
// A small plot for the analysis window: curves over a linear or logarithmic
// x axis with a left and an optional right y axis, a legend, movable vertical
// markers (the gate), a shaded band where a gated response is not valid, a
// colour map behind the curves (a spectrogram), wheel and drag zoom and pan,
// double-click reset, a read-out with units of every curve under the cursor
// and Ctrl+C copying the view.
// Painting goes through Render so that PNG, SVG and the clipboard show
// exactly what the screen does.
#include "app/analysis/PlotSeries.h"

#include <QFontMetricsF>
#include <QImage>
#include <QWidget>

#include <vector>

class AnalysisPlot : public QWidget {
  Q_OBJECT
 public:
  struct AxisRange {
    double m_low = 0.0;
    double m_high = 1.0;
  };

  explicit AnalysisPlot(QWidget* parent = nullptr);

  void SetLogX(bool log) { m_logX = log; }
  // The left axis logarithmic (values at or below 0 are not drawn); the view is fitted again.
  void SetLogY(bool log);
  void SetLabels(const QString& x, const QString& y, const QString& right);
  // The units the read-out gives after each value ("Hz", "dB", "\u00b0").
  void SetUnits(const QString& x, const QString& y, const QString& right);
  void SetTitle(const QString& title);
  void SetRightAxisShown(bool shown);
  // The curves; the view keeps its zoom unless it was never set (or reset).
  void SetSeries(std::vector<PlotSeries> series);
  const std::vector<PlotSeries>& Series() const { return m_series; }
  // A fixed home range of x (double-click returns here); an empty range, and
  // the y axes always, fit the data.
  void SetHomeX(AxisRange range) { m_homeX = range; }
  void ResetView();
  // Vertical markers; those listed as movable can be dragged (MarkerMoved).
  void SetMarkers(std::vector<double> x, std::vector<bool> movable);
  // Below x the curves are not valid (a gated response); shaded and named. 0: none.
  void SetValidFrom(double x, const QString& note);
  double ValidFrom() const { return m_validFrom; }
  // The colour map drawn behind the curves; its y range is the left axis's.
  void SetMap(PlotMap map);
  const PlotMap& Map() const { return m_map; }

  AxisRange ViewX() const { return m_x; }
  QRectF PlotArea(const QRectF& bounds) const;
  double ToScreenX(double x, const QRectF& area) const;
  double FromScreenX(double px, const QRectF& area) const;
  double ToScreenY(double y, bool right, const QRectF& area) const;
  // Where the legend stands in bounds: the corner its curves cross least (empty: no legend).
  QRectF LegendArea(const QRectF& bounds) const;
  // The read-out lines at x: the position, then the value and unit of every curve read out.
  QStringList Readout(double x) const;

  void Render(QPainter& painter, const QRectF& bounds) const;
  QImage ToImage() const;
  QByteArray ToSvg() const;
  void CopyToClipboard() const;

 signals:
  void MarkerMoved(int index, double x);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  double MapTo(double v, AxisRange r, bool log, double from, double to) const;
  double Unmap(double p, AxisRange r, bool log, double from, double to) const;
  AxisRange DataRange(bool xAxis, bool right) const;
  bool LogAxis(bool xAxis, bool right) const;
  void DrawAxes(QPainter& p, const QRectF& area) const;
  void DrawCurves(QPainter& p, const QRectF& area) const;
  void DrawMarkers(QPainter& p, const QRectF& area) const;
  void DrawValidity(QPainter& p, const QRectF& area) const;
  void DrawMap(QPainter& p, const QRectF& area) const;
  // The legend's box of that size in the corner its curves cross least.
  QRectF LegendBox(const QRectF& area, QSizeF size) const;
  QSizeF LegendSize(const QFontMetricsF& metrics) const;
  void DrawLegend(QPainter& p, const QRectF& area) const;
  void DrawReadout(QPainter& p, const QRectF& area) const;
  int MarkerNear(double px) const;

  std::vector<PlotSeries> m_series;
  QString m_title, m_xLabel, m_yLabel, m_rightLabel;
  QString m_xUnit, m_yUnit, m_rightUnit;
  double m_validFrom = 0.0;
  QString m_validNote;
  PlotMap m_map;
  bool m_logX = false;
  bool m_logY = false;  // the left axis only
  bool m_rightShown = true;
  bool m_viewSet = false;
  bool m_userView = false;  // zoomed or panned: new curves keep the view
  AxisRange m_homeX{0, 0};
  AxisRange m_x, m_y, m_right;
  std::vector<double> m_markers;
  std::vector<bool> m_movable;
  int m_draggedMarker = -1;
  bool m_panning = false;
  QPointF m_panFrom;
  AxisRange m_panX, m_panY, m_panRight;
  bool m_cursorIn = false;
  double m_cursorX = 0.0;
};
