/*
 * Paints the tracer chart into an off-screen image: a fixed frame with a logarithmic frequency
 * axis and a linear level axis, then the traced curve, then the title. CopyChartBitmap hands out
 * copies of the result. PaintChart creates the image and fonts once and sets m_width and m_height.
 * Y uses them to turn distances from the bottom into image rows, so every drawing method needs
 * PaintChart to have run first. Every line goes through Line, which fills pixels or spans with
 * fillRect and leaves out the end point. DrawLevelGrid sets m_majorLines before DrawLevelLabels
 * divides the level span by it.
 */
#include "tracer/chart/CTraceChart.h"

#include "common/CUtil.h"
#include "common/FormatAxisNumber.h"
#include "tracer/chart/CTraceChartStyle.h"

#include <QFontMetrics>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {
// Decades and their multiples are drawn up to the frame's top frequency.
constexpr double kHighestFrequency = kFrameHighestHz + 0.001;
constexpr double kDecadeStep = 10.0;
constexpr int kLastMultiple = 10;
constexpr int kFrequencyLabelWidth = 6;
constexpr int kLevelLabelWidth = 8;
constexpr int kGridSteps = 25;    // horizontal grid lines above the axis
constexpr int kGridSpacing = 10;  // pixels per 2 dB
// Every fifth level step is a major line with a label, so the 25 steps give five major lines above
// the axis.
constexpr int kMajorEvery = 5;
// The grid lines stop here, while the axis runs on to kAxisRight, where the short strokes at its
// end are drawn.
constexpr int kGridRight = 1033;
constexpr int kAxisRight = 1049;
constexpr int kAxisTopFromBottom = 292;
constexpr int kLabelBaselineFromBottom = 8;
constexpr int kLevelLabelX = 27;
constexpr int kUnitX = 38;
constexpr int kUnitFromBottom = 293;

// Of the multiples 2 to 10 of each decade, only 2, 3, 4, 5, 7 and 10 get a label; the others get
// only a tick and a grid line.
bool IsLabelledMultiple(int j) { return j <= 5 || j == 7 || j == 10; }

QString Text(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

void DrawCentred(QPainter& painter, int x, int baseline, const QString& text, const QColor& colour) {
  painter.setPen(colour);
  const int width = QFontMetrics(painter.font()).horizontalAdvance(text);
  painter.drawText(x - width / 2, baseline, text);
}

void DrawRightAligned(QPainter& painter, int x, int baseline, const QString& text) {
  painter.setPen(CTraceChartStyle::kAxis);
  const int width = QFontMetrics(painter.font()).horizontalAdvance(text);
  painter.drawText(x - width, baseline, text);
}
}  // namespace

CTraceChart::CTraceChart() = default;

int CTraceChart::FrequencyX(double frequency) {
  // 1000 pixels for three decades, about 333.3 pixels per decade, measured from kFrameLowestHz and
  // rounded with floor(v + 0.5). Example: ten times kFrameLowestHz lands at 33 + 333 = 366.
  const double pixelsPerDecade = 1000.0 / std::log10(1000.0);
  return kPlotLeft + static_cast<int>(std::floor(pixelsPerDecade * std::log10(frequency / kFrameLowestHz) + 0.5));
}

void CTraceChart::PaintChart(int clientWidth, int clientHeight, const std::string& chartName) {
  // The image is made once; later calls reuse it whatever size they pass. Before that, a size of 0
  // or less paints nothing.
  if (m_memBitmap.isNull()) {
    if (clientWidth <= 0 || clientHeight <= 0) return;
    m_memBitmap = QImage(clientWidth, clientHeight, QImage::Format_RGB32);
    if (m_memBitmap.isNull()) return;
  }
  if (!m_fontsMade) {
    // Made at the first paint: fonts need the running application.
    m_labelFont = CTraceChartStyle::LabelFont();
    m_titleFont = CTraceChartStyle::TitleFont();
    m_fontsMade = true;
  }
  // The image keeps the size of the first paint, and so does the chart.
  m_width = m_memBitmap.width();
  m_height = m_memBitmap.height();
  QPainter painter(&m_memBitmap);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setBackgroundMode(Qt::TransparentMode);
  DrawFrame(painter);
  if (m_curvePresent) DrawCurve(painter);
  DrawTitle(painter, chartName);
}

void CTraceChart::Line(QPainter& painter, int x0, int y0, int x1, int y1, const QColor& colour) {
  const int dx = x1 - x0;
  const int dy = y1 - y0;
  if (dx == 0 && dy == 0) return;
  // Example: (10, 5) to (14, 5) fills x = 10 to 13 in one row; (14, 5) to (10, 5) fills x = 11 to
  // 14.
  if (dx == 0 || dy == 0) {
    // Axis-aligned: one span from the start up to, not including, the end.
    const int left = dx >= 0 ? x0 : x1 + 1;
    const int top = dy >= 0 ? y0 : y1 + 1;
    painter.fillRect(left, top, std::max(std::abs(dx), 1), std::max(std::abs(dy), 1), colour);
    return;
  }
  // A diagonal gets one pixel per step along its longer side, for i from 0 to steps - 1, so the
  // end point is again left out.
  const int steps = std::max(std::abs(dx), std::abs(dy));
  for (int i = 0; i < steps; ++i) {
    const int x = x0 + static_cast<int>(std::lround(static_cast<double>(i) * dx / steps));
    const int y = y0 + static_cast<int>(std::lround(static_cast<double>(i) * dy / steps));
    painter.fillRect(x, y, 1, 1, colour);
  }
}

void CTraceChart::DrawFrame(QPainter& painter) {
  painter.fillRect(0, 0, m_width, m_height, CTraceChartStyle::kBackground);
  painter.fillRect(0, 0, m_width, 1, CTraceChartStyle::kOutline);
  painter.fillRect(0, m_height - 1, m_width, 1, CTraceChartStyle::kOutline);
  painter.fillRect(0, 0, 1, m_height, CTraceChartStyle::kOutline);
  painter.fillRect(m_width - 1, 0, 1, m_height, CTraceChartStyle::kOutline);

  const QColor& black = CTraceChartStyle::kAxis;
  // The level axis sits 22 pixels up and runs past the grid to kAxisRight; the four strokes lie
  // two rows above and below its end.
  Line(painter, kPlotLeft, Y(22), kAxisRight, Y(22), black);
  Line(painter, 1043, Y(20), 1045, Y(20), black);
  Line(painter, 1043, Y(21), 1047, Y(21), black);
  Line(painter, 1043, Y(23), 1047, Y(23), black);
  Line(painter, 1043, Y(24), 1045, Y(24), black);

  DrawFrequencyScale(painter);

  // The vertical axis rises to 292 pixels up, 20 pixels above the plot top, and the strokes after
  // it sit near that top end.
  Line(painter, kPlotLeft, Y(22), kPlotLeft, Y(kAxisTopFromBottom), black);
  Line(painter, 31, Y(286), 31, Y(288), black);
  Line(painter, 32, Y(286), 32, Y(290), black);
  Line(painter, 34, Y(286), 34, Y(290), black);
  Line(painter, 35, Y(286), 35, Y(288), black);

  DrawLevelGrid(painter);
  DrawLevelLabels(painter);
}

void CTraceChart::DrawFrequencyScale(QPainter& painter) {
  painter.setFont(m_labelFont);
  const int labelY = Y(kLabelBaselineFromBottom);
  // Decades grow tenfold from the lowest frequency; the small margin on kHighestFrequency keeps
  // the top decade when repeated multiplication lands slightly above it.
  for (double decade = kFrameLowestHz; decade <= kHighestFrequency; decade *= kDecadeStep) {
    const int x = FrequencyX(decade);
    Line(painter, x, Y(22), x, Y(16), CTraceChartStyle::kAxis);
    DrawCentred(painter, x, labelY, Text(FormatAxisNumber(decade, kFrequencyLabelWidth)), CTraceChartStyle::kAxis);
    for (int j = 2; j <= kLastMultiple; ++j) {
      const double f = j * decade;
      // A multiple above the top frequency ends this decade's multiples.
      if (f > kHighestFrequency) break;
      const int xf = FrequencyX(f);
      Line(painter, xf, Y(22), xf, Y(19), CTraceChartStyle::kAxis);
      // The minor grid starts one row above the axis, so it does not paint over the axis line.
      Line(painter, xf, Y(23), xf, Y(kPlotTopFromBottom), CTraceChartStyle::kMinorGrid);
      if (IsLabelledMultiple(j))
        DrawCentred(painter, xf, labelY, Text(FormatAxisNumber(f, kFrequencyLabelWidth)), CTraceChartStyle::kAxis);
    }
  }
}

void CTraceChart::DrawLevelTick(QPainter& painter, int k) {
  const int l = kAxisFromBottom + kGridSpacing * k;
  // Ticks run left from x = 32: minor ones cover 2 pixels, major ones 5, because Line leaves out
  // the end.
  Line(painter, 32, Y(l), k % kMajorEvery != 0 ? 30 : 27, Y(l), CTraceChartStyle::kAxis);
}

void CTraceChart::DrawLevelGrid(QPainter& painter) {
  for (int k = 0; k <= kGridSteps; ++k)
    DrawLevelTick(painter, k);
  // Minor lines go first so that the major lines drawn afterwards cover them where they cross.
  for (int k = 0; k <= kGridSteps; ++k) {
    if (k % kMajorEvery != 0) {
      const int l = kAxisFromBottom + kGridSpacing * k;
      Line(painter, 34, Y(l), kGridRight, Y(l), CTraceChartStyle::kMinorGrid);
    }
  }
  for (double decade = kFrameLowestHz * kDecadeStep; decade <= kHighestFrequency; decade *= kDecadeStep) {
    const int x = FrequencyX(decade);
    Line(painter, x, Y(23), x, Y(kPlotTopFromBottom), CTraceChartStyle::kMajorGrid);
  }
  // Counts the major horizontal lines at k = 5, 10, ..., 25, which is five with the current
  // constants.
  m_majorLines = 0;
  for (int k = kMajorEvery; k <= kGridSteps; k += kMajorEvery) {
    const int l = kAxisFromBottom + kGridSpacing * k;
    Line(painter, 34, Y(l), kGridRight, Y(l), CTraceChartStyle::kMajorGrid);
    ++m_majorLines;
  }
}

void CTraceChart::DrawLevelLabels(QPainter& painter) {
  painter.setFont(m_labelFont);
  // Six labels spread evenly over m_majorLines steps. Example: -30 to +20 dB gives a 10 dB step,
  // labelled -30, -20, ..., 20.
  const double step = (m_topDb - m_bottomDb) / m_majorLines;
  double level = m_bottomDb;
  for (int k = 0; k <= kGridSteps; ++k) {
    DrawLevelTick(painter, k);
    if (k % kMajorEvery != 0) continue;
    const int l = kAxisFromBottom + kGridSpacing * k;
    // The baseline sits 4 pixels below the grid line, lowering the label toward the line.
    DrawRightAligned(painter, kLevelLabelX, Y(l) + 4,
                     Text(FormatAxisNumber(CUtil::RoundToSignificant(level), kLevelLabelWidth)));
    level += step;
  }
  DrawRightAligned(painter, kUnitX, Y(kUnitFromBottom), QStringLiteral("dB"));
}

void CTraceChart::DrawCurve(QPainter& painter) {
  // Clearing m_curvePresent makes later paints skip the curve until it is set again.
  if (!IsCurveValid()) {
    m_curvePresent = false;
    return;
  }
  // Two passes one pixel apart: the curve is two pixels thick.
  DrawCurvePass(painter, kPlotLeft - 1, 0);
  DrawCurvePass(painter, kPlotLeft, 1);
}

void CTraceChart::DrawCurvePass(QPainter& painter, int firstX, int lift) {
  // lift raises the whole pass by that many rows.
  const int base = kAxisFromBottom + lift;
  int x = firstX;
  int y = Y(base + m_rows[0]);
  for (int c = 1; c < kTraceColumns; ++c) {
    const int nextY = Y(base + m_rows[c]);
    Line(painter, x, y, kPlotLeft + c, nextY, CTraceChartStyle::kCurve);
    x = kPlotLeft + c;
    y = nextY;
  }
  // The last row is extended flat to one column past the last traced column, so the final point
  // itself gets drawn.
  Line(painter, x, y, kPlotLeft + kTraceColumns + 1, y, CTraceChartStyle::kCurve);
}

void CTraceChart::DrawTitle(QPainter& painter, const std::string& chartName) {
  // An empty name, or one longer than kMaxTitleLength bytes, is not drawn at all rather than cut.
  if (chartName.empty() || chartName.size() > static_cast<std::size_t>(kMaxTitleLength)) return;
  painter.setFont(m_titleFont);
  DrawCentred(painter, m_width / 2, kTitleTop + QFontMetrics(m_titleFont).ascent(), Text(chartName),
              CTraceChartStyle::kTitle);
}

QImage CTraceChart::CopyChartBitmap(int width, int height) const {
  // The requested size may differ from the image: a larger copy shows black beyond the chart, and
  // a smaller one crops at the right and bottom.
  if (m_memBitmap.isNull() || width <= 0 || height <= 0) return {};
  QImage copy(width, height, QImage::Format_RGB32);
  if (copy.isNull()) return {};
  copy.fill(Qt::black);
  QPainter painter(&copy);
  painter.drawImage(0, 0, m_memBitmap);
  return copy;
}
