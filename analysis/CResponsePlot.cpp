/*
 * Draws a CResponse into a PNG or SVG through CPlotFile. The level curve uses a dB axis 50 dB
 * deep, whose top is derived from the highest level. The phase uses a fixed -180..180 degree axis
 * labelled in the right margin. Save refuses fewer than two points, and Paint relies on m_levelDb
 * and m_phaseDeg matching the frequencies.
 */
#include "analysis/CResponsePlot.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "analysis/CPlotFile.h"
#include "analysis/CPlotFrame.h"
#include "analysis/CResponseBuilder.h"

namespace {

constexpr double kLevelSpanDb = 50.0;  // the level axis shows this much below its top
constexpr double kLevelStepDb = 5.0;
const QColor kLevelColour(0, 70, 160);
const QColor kPhaseColour(170, 60, 0);

struct CAxes {
  CPlotFrame m_frame;
  double m_dbTop;
  double YLevel(double db) const {
    const QRectF& a = m_frame.Area();
    // m_dbTop maps to the area's top and m_dbTop - 50 to its bottom. Lower levels fall outside and
    // are clipped.
    return a.top() + a.height() * (m_dbTop - db) / kLevelSpanDb;
  }
  double YPhase(double deg) const {
    const QRectF& a = m_frame.Area();
    // 180 degrees is at the top, -180 at the bottom and 0 in the middle.
    return a.top() + a.height() * (180.0 - deg) / 360.0;
  }
};

void DrawGrid(QPainter& p, const CAxes& a) {
  a.m_frame.DrawFrequencyGrid(p);
  a.m_frame.DrawValueGrid(p, a.m_dbTop, a.m_dbTop - kLevelSpanDb, kLevelStepDb, "dB", kLevelColour,
                          [&a](double db) { return a.YLevel(db); });
  p.setPen(kPhaseColour);
  const QRectF& area = a.m_frame.Area();
  // Five labels, at -180, -90, 0, 90 and 180 degrees, are drawn just right of the plot area.
  for (int deg = -180; deg <= 180; deg += 90) {
    p.drawText(QRectF(area.right() + 6, a.YPhase(deg) - 9, CPlotFrame::kRight - 6, 18),
               Qt::AlignLeft | Qt::AlignVCenter, QString::number(deg) + QChar(0x00B0));
  }
  a.m_frame.DrawBox(p);
}

void Paint(QPainter& p, const CResponse& r, const std::string& title) {
  p.setRenderHint(QPainter::Antialiasing);
  const double top = *std::max_element(r.m_levelDb.begin(), r.m_levelDb.end());
  const CAxes a{CPlotFrame(r.m_frequency.front(), r.m_frequency.back()),
                kLevelStepDb * std::ceil(top / kLevelStepDb + 0.5)};
  DrawGrid(p, a);
  p.setClipRect(a.m_frame.Area());
  QPainterPath level;
  for (size_t i = 0; i < r.m_frequency.size(); ++i) {
    const QPointF point(a.m_frame.X(r.m_frequency[i]), a.YLevel(r.m_levelDb[i]));
    if (i == 0)
      level.moveTo(point);
    else
      level.lineTo(point);
  }
  p.setPen(QPen(kLevelColour, 2));
  p.drawPath(level);
  // The phase is drawn wrapped into -180..180, broken where it wraps.
  p.setPen(QPen(kPhaseColour, 1));
  for (size_t i = 1; i < r.m_frequency.size(); ++i) {
    // std::remainder folds the phase into [-180, 180]. 170 and 190 become 170 and -170, a jump of
    // 340, so that segment is skipped rather than drawn across the plot.
    const double d0 = std::remainder(r.m_phaseDeg[i - 1], 360.0);
    const double d1 = std::remainder(r.m_phaseDeg[i], 360.0);
    if (std::abs(d1 - d0) > 180.0) continue;
    p.drawLine(QPointF(a.m_frame.X(r.m_frequency[i - 1]), a.YPhase(d0)),
               QPointF(a.m_frame.X(r.m_frequency[i]), a.YPhase(d1)));
  }
  a.m_frame.DrawTitles(p, title, "Hz");
}

}  // namespace

bool CResponsePlot::Save(const CResponse& r, const std::string& title, const std::string& path, std::string& error) {
  // The frame needs distinct first and last frequencies, and Paint dereferences the largest level,
  // so fewer than two points are refused.
  if (r.m_frequency.size() < 2) {
    error = "no response to draw";
    return false;
  }
  return CPlotFile::Save(
      path, CPlotFrame::kWidth, CPlotFrame::kHeight, title, [&](QPainter& p) { Paint(p, r, title); }, error);
}
