#pragma once

#include "tracer/CTraceCurve.h"

#include <QFont>
#include <QImage>

#include <string>

class QPainter;

// The tracer's chart view: the fixed frame (20 Hz to 20 kHz, -30 to +20 dB)
// and the curve, drawn into an off-screen image that the window copies in
// one go. Column c is drawn at x = 33 + c, row r at y = H - 22 - r.
class CTraceChart : public CTraceCurve {
 public:
  // The plot area inside the chart control: 1000 x 250 pixels whose left
  // edge is 33 pixels in and whose bottom edge is 22 pixels up.
  static constexpr int kPlotLeft = 33;
  static constexpr int kAxisFromBottom = 22;
  static constexpr int kPlotTopFromBottom = 272;
  static constexpr int kTitleTop = 10;
  static constexpr int kMaxTitleLength = 517;
  // The main window's chart control (710 x 188 dialog units).
  static constexpr int kControlWidth = 1065;
  static constexpr int kControlHeight = 306;

  CTraceChart();
  ~CTraceChart() override = default;

  // Draws frame, curve (when m_curvePresent) and title into the off-screen
  // image, which is created at the first call with that call's size and
  // kept from then on. Call it only once the main window is initialised.
  void PaintChart(int clientWidth, int clientHeight, const std::string& chartName);
  void DrawFrame(QPainter& painter);
  // Clears m_curvePresent and draws nothing when the curve is not valid.
  void DrawCurve(QPainter& painter);
  // A copy of the chart as last painted, width x height from its top-left
  // corner; a null image when nothing has been painted yet.
  QImage CopyChartBitmap(int width, int height) const;

  // The off-screen image, for the window's paint handler.
  const QImage& OffscreenImage() const { return m_memBitmap; }

  double m_bottomDb = kFrameBottomDb;
  double m_topDb = kFrameTopDb;
  int m_majorLines = 0;

 private:
  static int FrequencyX(double frequency);
  void DrawFrequencyScale(QPainter& painter);
  void DrawLevelGrid(QPainter& painter);
  void DrawLevelLabels(QPainter& painter);
  void DrawLevelTick(QPainter& painter, int k);
  void DrawCurvePass(QPainter& painter, int firstX, int lift);
  void DrawTitle(QPainter& painter, const std::string& chartName);
  // A segment from (x0, y0) to (x1, y1), its end point left out.
  void Line(QPainter& painter, int x0, int y0, int x1, int y1, const QColor& colour);
  int Y(int fromBottom) const { return m_height - fromBottom; }

  QImage m_memBitmap;
  int m_width = 0;
  int m_height = 0;
  QFont m_labelFont;
  QFont m_titleFont;
  bool m_fontsMade = false;
};
