/*
 * Draws an impedance curve into a picture file. Save refuses a curve of fewer than two points,
 * then passes Paint to CPlotFile::Save as the drawing callback. Paint sizes the ohm axis from the
 * largest magnitude and lets CPlotFrame draw the log frequency grid, the ohm grid, the box and the
 * titles. It labels a fixed phase axis on the right, then draws the magnitude as a solid line and
 * the phase as a dashed line, clipped to the plot area.
 */
#include "analysis/impedance/ImpedancePlot.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "analysis/CPlotFile.h"
#include "analysis/CPlotFrame.h"

namespace {

constexpr double kRadiansToDegrees = 180.0 / 3.14159265358979323846;
constexpr double kPhaseSpan = 90.0;  // the right axis: -90 to 90 degrees, a passive load's range
constexpr int kOhmLines = 8;         // about this many lines over the ohm axis
const QColor kOhmColour(0, 70, 160);
const QColor kPhaseColour(170, 60, 0);

// A step of 1, 2 or 5 times a power of ten that gives about kOhmLines lines to `top`.
double OhmStep(double top) {
  // Example: top 37 gives rough 4.625 and decade 1; neither 1 nor 2 reaches 4.625, so 5 is taken.
  const double rough = top / kOhmLines;
  const double decade = std::pow(10.0, std::floor(std::log10(rough)));
  for (const double m : {1.0, 2.0, 5.0}) {
    if (m * decade >= rough) return m * decade;
  }
  // Reached when rough lies above five times its decade. For example, top 70 gives rough 8.75, and
  // the step is 10.
  return 10.0 * decade;
}

void Paint(QPainter& p, const ComplexCurve& z, const std::string& title) {
  p.setRenderHint(QPainter::Antialiasing);
  double most = 0.0;
  for (const std::complex<double>& v : z.m_value)
    most = std::max(most, std::abs(v));
  // The floor of 1 ohm keeps log10 finite in OhmStep when every magnitude is zero.
  const double step = OhmStep(std::max(most, 1.0));
  // Leaves at least a quarter step of headroom. With most 37 and step 5, ceil(7.4 + 0.25) = 8
  // gives 40 ohms; with most exactly 40, it gives 45.
  const double top = step * std::ceil(most / step + 0.25);
  // front() and back() need points; Save has already checked there are at least two.
  const CPlotFrame frame(z.m_frequency.front(), z.m_frequency.back());
  const QRectF& area = frame.Area();
  const auto yOhm = [&area, top](double ohm) { return area.bottom() - area.height() * ohm / top; };
  // Maps +90 degrees to the top edge, -90 to the bottom and 0 to the middle.
  const auto yPhase = [&area](double deg) {
    return area.top() + area.height() * (kPhaseSpan - deg) / (2 * kPhaseSpan);
  };
  frame.DrawFrequencyGrid(p);
  frame.DrawValueGrid(p, top, 0.0, step, "ohm", kOhmColour, yOhm);
  p.setPen(kPhaseColour);
  for (int deg = -90; deg <= 90; deg += 45) {
    p.drawText(QRectF(area.right() + 6, yPhase(deg) - 9, CPlotFrame::kRight - 6, 18), Qt::AlignLeft | Qt::AlignVCenter,
               QString::number(deg) + QChar(0x00B0));
  }
  frame.DrawBox(p);
  // std::arg can reach ±180 degrees and magnitudes can reach the top; the clip keeps such parts
  // off the axis labels.
  p.setClipRect(area);
  QPainterPath magnitude, phase;
  for (size_t i = 0; i < z.m_frequency.size(); ++i) {
    const double x = frame.X(z.m_frequency[i]);
    const QPointF m(x, yOhm(std::abs(z.m_value[i]))), a(x, yPhase(std::arg(z.m_value[i]) * kRadiansToDegrees));
    if (i == 0) {
      magnitude.moveTo(m);
      phase.moveTo(a);
    } else {
      magnitude.lineTo(m);
      phase.lineTo(a);
    }
  }
  p.setPen(QPen(kOhmColour, 2));
  p.drawPath(magnitude);
  p.setPen(QPen(kPhaseColour, 1, Qt::DashLine));
  p.drawPath(phase);
  frame.DrawTitles(p, title, "Hz");
}

}  // namespace

bool ImpedancePlot::Save(const ComplexCurve& z, const std::string& title, const std::string& path, std::string& error) {
  // A path needs two points, and Paint reads front() and back().
  if (z.m_frequency.size() < 2) {
    error = "no impedance to draw";
    return false;
  }
  return CPlotFile::Save(
      path, CPlotFrame::kWidth, CPlotFrame::kHeight, title, [&](QPainter& p) { Paint(p, z, title); }, error);
}
