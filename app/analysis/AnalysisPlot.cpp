/*
 * Maps data to pixels inside an area inset by fixed margins, linearly or by logarithm on each
 * axis, and draws in layers: a colour map, a validity shade, markers, then curves, clipped to that
 * area, followed by axes and legend. Render is the one drawing path for the screen, PNG, SVG and
 * the clipboard; only paintEvent adds the cursor read-out. ResetView refits the ranges m_x, m_y
 * and m_right to the data unless the user has zoomed or panned, and the mouse and wheel handlers
 * edit those ranges directly.
 */
#include "app/analysis/AnalysisPlot.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSvgGenerator>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {
// The right margin applies only when a right axis is shown and labelled; otherwise PlotArea leaves
// 16 pixels on the right.
constexpr double kLeftMargin = 64, kRightMargin = 64, kTopMargin = 28, kBottomMargin = 42;
constexpr double kZoomStep = 1.25;     // per wheel notch
constexpr double kMarkerGrabPx = 6.0;  // how near a marker a press takes it
// A wheel zoom that would make a span narrower than this, in data units or natural-log units on a
// log axis, is ignored.
constexpr double kMinSpan = 1e-9;
// The linear tick loop stops after at most 41 values.
constexpr int kMaxTicks = 40;
// A log axis gets ticks from at most 13 decades, counted from its lowest.
constexpr int kMaxDecades = 12;
constexpr double kSmallestTitle = 0.7;  // of the font's size
const QColor kGrid(225, 225, 225);
const QColor kGate(255, 170, 0);

// Tick values: 1-2-5 per decade on a log axis, a round step on a linear one.
std::vector<double> Ticks(double low, double high, bool log) {
  std::vector<double> ticks;
  // An empty list for non-finite ends, an empty or reversed range, or a log axis that reaches
  // zero, so no logarithm of zero is taken and no grid is drawn.
  if (!std::isfinite(low) || !std::isfinite(high) || !(high > low) || (log && low <= 0.0)) return ticks;
  if (log) {
    const int first = static_cast<int>(std::floor(std::log10(low)));
    // Example: 20 to 20000 gives exponents 1 to 5 and ticks 20, 50, 100, 200, 500, 1k, 2k, 5k,
    // 10k, 20k.
    const int last = std::min(first + kMaxDecades, static_cast<int>(std::ceil(std::log10(high))));
    for (int e = first; e <= last; ++e) {
      for (const double m : {1.0, 2.0, 5.0}) {
        const double v = std::pow(10.0, e) * m;
        if (v >= low && v <= high) ticks.push_back(v);
      }
    }
    return ticks;
  }
  // Aims at about eight intervals, rounding the step up to 1, 2, 5 or 10 times a power of ten: 0
  // to 37 gives raw 4.625, magnitude 1, step 5 and ticks 0 to 35.
  const double raw = (high - low) / 8.0;
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  double step = magnitude;
  for (const double m : {1.0, 2.0, 5.0, 10.0}) {
    step = magnitude * m;
    if (step >= raw) break;
  }
  // Counted, not accumulated: a step below the values' resolution cannot loop forever.
  const double first = std::ceil(low / step);
  for (int i = 0; i <= kMaxTicks; ++i) {
    const double v = (first + i) * step;
    if (v > high + step * 1e-9) break;
    // A value a rounding error away from zero becomes exactly 0, so its label reads 0.
    ticks.push_back(std::abs(v) < step * 1e-9 ? 0.0 : v);
  }
  return ticks;
}

QString TickText(double v, bool log) {
  // On a log axis 2000 reads 2k and 12500 reads 12.5k; otherwise four significant digits.
  if (log && v >= 1000.0) return QString::number(v / 1000.0, 'g', 3) + "k";
  return QString::number(v, 'g', 4);
}

// A linear range widens by 5% on each side, so 0 to 10 becomes -0.5 to 10.5; a log range comes
// back unchanged.
AnalysisPlot::AxisRange Padded(AnalysisPlot::AxisRange r, bool log) {
  if (log) return r;
  const double span = std::max(r.m_high - r.m_low, 1e-6);
  return {r.m_low - span * 0.05, r.m_high + span * 0.05};
}
}  // namespace

void AnalysisPlot::SetLogY(bool log) {
  m_logY = log;
  ResetView();
}

bool AnalysisPlot::LogAxis(bool xAxis, bool right) const { return xAxis ? m_logX : !right && m_logY; }

AnalysisPlot::AnalysisPlot(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setMinimumSize(320, 200);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void AnalysisPlot::SetLabels(const QString& x, const QString& y, const QString& right) {
  m_xLabel = x;
  m_yLabel = y;
  m_rightLabel = right;
}

void AnalysisPlot::SetUnits(const QString& x, const QString& y, const QString& right) {
  m_xUnit = x;
  m_yUnit = y;
  m_rightUnit = right;
}

void AnalysisPlot::SetValidFrom(double x, const QString& note) {
  m_validFrom = x;
  m_validNote = note;
  update();
}

void AnalysisPlot::SetMap(PlotMap map) {
  m_map = std::move(map);
  // A new map refits the view unless the view already held data and the user has zoomed or panned
  // it.
  if (!m_viewSet || !m_userView) ResetView();
  update();
}

void AnalysisPlot::SetTitle(const QString& title) {
  m_title = title;
  update();
}

void AnalysisPlot::SetRightAxisShown(bool shown) {
  m_rightShown = shown;
  update();
}

void AnalysisPlot::SetSeries(std::vector<PlotSeries> series) {
  m_series = std::move(series);
  if (!m_viewSet || !m_userView) ResetView();
  update();
}

void AnalysisPlot::SetMarkers(std::vector<double> x, std::vector<bool> movable) {
  m_markers = std::move(x);
  m_movable = std::move(movable);
  // Missing movable flags become false and extra ones are dropped, so DrawMarkers and MarkerNear
  // can index m_movable by marker.
  m_movable.resize(m_markers.size(), false);
  update();
}

AnalysisPlot::AxisRange AnalysisPlot::DataRange(bool xAxis, bool right) const {
  double low = INFINITY, high = -INFINITY;
  if (!m_map.Empty() && !right) {
    const std::vector<double>& v = xAxis ? m_map.m_x : m_map.m_y;
    low = v.front();
    high = v.back();
  }
  for (const PlotSeries& s : m_series) {
    if (!xAxis && s.m_rightAxis != right) continue;
    for (const double v : xAxis ? s.m_x : s.m_y) {
      // Non-finite values, and values at or below 0 on a log axis, are skipped so they cannot
      // stretch the range or reach a logarithm.
      if (!std::isfinite(v) || (LogAxis(xAxis, right) && v <= 0.0)) continue;
      low = std::min(low, v);
      high = std::max(high, v);
    }
  }
  // No data, or one value: a factor of 2 each way on a log axis (1000 gives 500 to 2000), 1 each
  // way on a linear one (no data gives -1 to 1).
  if (!(low < high)) {
    const bool log = LogAxis(xAxis, right);
    const double centre = std::isfinite(low) ? low : (log ? 1000.0 : 0.0);
    return log ? AxisRange{centre / 2, centre * 2} : AxisRange{centre - 1.0, centre + 1.0};
  }
  return Padded({low, high}, LogAxis(xAxis, right));
}

void AnalysisPlot::ResetView() {
  // A home range is used only when its high exceeds its low; the default of 0 to 0 means fit the
  // data.
  const auto pick = [](AxisRange fixed, AxisRange data) { return fixed.m_high > fixed.m_low ? fixed : data; };
  m_x = pick(m_homeX, DataRange(true, false));
  m_y = DataRange(false, false);
  m_right = DataRange(false, true);
  // Stays false while there is nothing to fit, so the first curves or map to arrive are always
  // fitted, even after the empty plot was zoomed.
  m_viewSet = !m_series.empty() || !m_map.Empty();
  m_userView = false;
  update();
}

QRectF AnalysisPlot::PlotArea(const QRectF& b) const {
  return b.adjusted(kLeftMargin, kTopMargin, -(m_rightShown && !m_rightLabel.isEmpty() ? kRightMargin : 16),
                    -kBottomMargin);
}

double AnalysisPlot::MapTo(double v, AxisRange r, bool log, double from, double to) const {
  // t runs from 0 at m_low to 1 at m_high, in log space on a log axis, so 100 on a 10 to 1000 axis
  // lands halfway; the y axes pass bottom then top, reversing the direction.
  const double t = log ? (std::log(v) - std::log(r.m_low)) / (std::log(r.m_high) - std::log(r.m_low))
                       : (v - r.m_low) / (r.m_high - r.m_low);
  return from + t * (to - from);
}

double AnalysisPlot::Unmap(double p, AxisRange r, bool log, double from, double to) const {
  const double t = (p - from) / (to - from);
  return log ? std::exp(std::log(r.m_low) + t * (std::log(r.m_high) - std::log(r.m_low)))
             : r.m_low + t * (r.m_high - r.m_low);
}

double AnalysisPlot::ToScreenX(double x, const QRectF& a) const { return MapTo(x, m_x, m_logX, a.left(), a.right()); }

double AnalysisPlot::ToScreenY(double y, bool right, const QRectF& a) const {
  return MapTo(y, right ? m_right : m_y, !right && m_logY, a.bottom(), a.top());
}

double AnalysisPlot::FromScreenX(double px, const QRectF& a) const {
  return Unmap(px, m_x, m_logX, a.left(), a.right());
}

QStringList AnalysisPlot::Readout(double x) const {
  // "Frequency (Hz)" reads "Frequency: 1000.0 Hz".
  const QString xName = m_xLabel.section(" (", 0, 0);
  // A unit starting with the degree sign follows the number directly (12.50°); any other non-empty
  // unit gets a space before it.
  const auto unit = [](const QString& u) { return u.isEmpty() || u.startsWith(QChar(0xb0)) ? u : " " + u; };
  QStringList lines;
  lines << QString("%1: %2%3").arg(xName, QString::number(x, 'f', m_logX ? 1 : 3), unit(m_xUnit));
  for (const PlotSeries& s : m_series) {
    double y = 0.0;
    // A curve is skipped when not marked for the read-out, when it is on a hidden right axis, or
    // when ValueAt finds no value at x.
    if (!s.m_inReadout || (s.m_rightAxis && !m_rightShown) || !s.ValueAt(x, y)) continue;
    lines << QString("%1: %2%3").arg(s.m_name, QString::number(y, 'f', 2), unit(s.m_rightAxis ? m_rightUnit : m_yUnit));
  }
  return lines;
}

void AnalysisPlot::Render(QPainter& p, const QRectF& bounds) const {
  p.save();
  p.fillRect(bounds, Qt::white);
  p.setRenderHint(QPainter::Antialiasing, true);
  const QRectF area = PlotArea(bounds);
  if (!m_title.isEmpty()) {
    // A long title (a view naming its window) is set smaller to fit, then cut.
    p.save();
    QFont font = p.font();
    const double wide = QFontMetricsF(font).horizontalAdvance(m_title);
    if (wide > area.width() && font.pointSizeF() > 0)
      font.setPointSizeF(font.pointSizeF() * std::max(kSmallestTitle, area.width() / wide));
    p.setFont(font);
    p.setPen(Qt::black);
    const QString shown = QFontMetricsF(font).elidedText(m_title, Qt::ElideRight, area.width());
    p.drawText(QRectF(area.left(), bounds.top(), area.width(), kTopMargin), Qt::AlignCenter, shown);
    p.restore();
  }
  DrawAxes(p, area);
  // Only the data layers are clipped, so ranges panned or zoomed past the axes keep curves and
  // shading out of the margins, while tick labels there still show.
  p.save();
  p.setClipRect(area);
  DrawMap(p, area);
  DrawValidity(p, area);
  DrawMarkers(p, area);
  DrawCurves(p, area);
  p.restore();
  DrawLegend(p, area);
  p.restore();
}

void AnalysisPlot::DrawAxes(QPainter& p, const QRectF& a) const {
  const QFontMetricsF fm(p.font());
  for (const double v : Ticks(m_x.m_low, m_x.m_high, m_logX)) {
    const double x = ToScreenX(v, a);
    p.setPen(kGrid);
    p.drawLine(QPointF(x, a.top()), QPointF(x, a.bottom()));
    p.setPen(Qt::black);
    const QString text = TickText(v, m_logX);
    p.drawText(QPointF(x - fm.horizontalAdvance(text) / 2, a.bottom() + fm.height()), text);
  }
  for (const double v : Ticks(m_y.m_low, m_y.m_high, m_logY)) {
    const double y = ToScreenY(v, false, a);
    p.setPen(kGrid);
    p.drawLine(QPointF(a.left(), y), QPointF(a.right(), y));
    p.setPen(Qt::black);
    const QString text = TickText(v, m_logY);
    p.drawText(QPointF(a.left() - 6 - fm.horizontalAdvance(text), y + fm.ascent() / 2), text);
  }
  const bool right = m_rightShown && !m_rightLabel.isEmpty();
  if (right) {
    for (const double v : Ticks(m_right.m_low, m_right.m_high, false)) {
      const double y = MapTo(v, m_right, false, a.bottom(), a.top());
      p.drawText(QPointF(a.right() + 6, y + fm.ascent() / 2), TickText(v, false));
    }
  }
  p.setPen(Qt::black);
  p.setBrush(Qt::NoBrush);
  p.drawRect(a);
  p.drawText(QRectF(a.left(), a.bottom() + fm.height() + 2, a.width(), fm.height() + 4), Qt::AlignCenter, m_xLabel);
  // Rotates by -90 degrees around the area's vertical centre, so each y label reads bottom to top
  // along its axis.
  const auto vertical = [&](double x, const QString& text) {
    p.save();
    p.translate(x, a.center().y());
    p.rotate(-90);
    p.drawText(QRectF(-a.height() / 2, -fm.height() / 2, a.height(), fm.height()), Qt::AlignCenter, text);
    p.restore();
  };
  vertical(a.left() - kLeftMargin + fm.height() / 2 + 2, m_yLabel);
  if (right) vertical(a.right() + kRightMargin - fm.height() / 2 - 2, m_rightLabel);
}

void AnalysisPlot::DrawCurves(QPainter& p, const QRectF& a) const {
  for (const PlotSeries& s : m_series) {
    if (s.m_rightAxis && !m_rightShown) continue;
    const AxisRange yr = s.m_rightAxis ? m_right : m_y;
    const bool logY = !s.m_rightAxis && m_logY;
    QPen pen(s.m_colour, 1.6);
    if (s.m_dashed) pen.setStyle(Qt::DashLine);
    p.setPen(pen);
    QPolygonF line;
    // A skipped point ends the current polyline and starts a new one, so gaps stay open instead of
    // being bridged; a lone point between gaps draws nothing.
    const auto flush = [&] {
      if (line.size() > 1) p.drawPolyline(line);
      line.clear();
    };
    for (size_t i = 0; i < s.m_x.size() && i < s.m_y.size(); ++i) {
      if (!std::isfinite(s.m_y[i]) || (m_logX && s.m_x[i] <= 0.0) || (logY && s.m_y[i] <= 0.0)) {
        flush();
        continue;
      }
      line << QPointF(ToScreenX(s.m_x[i], a), MapTo(s.m_y[i], yr, logY, a.bottom(), a.top()));
    }
    flush();
  }
}

void AnalysisPlot::DrawMarkers(QPainter& p, const QRectF& a) const {
  if (m_markers.size() >= 2) {
    const double x0 = ToScreenX(m_markers[0], a), x1 = ToScreenX(m_markers[1], a);
    p.fillRect(QRectF(QPointF(std::min(x0, x1), a.top()), QPointF(std::max(x0, x1), a.bottom())),
               QColor(kGate.red(), kGate.green(), kGate.blue(), 40));
  }
  for (size_t i = 0; i < m_markers.size(); ++i) {
    p.setPen(QPen(kGate, m_movable[i] ? 3.0 : 1.5));
    const double x = ToScreenX(m_markers[i], a);
    p.drawLine(QPointF(x, a.top()), QPointF(x, a.bottom()));
  }
}

QSizeF AnalysisPlot::LegendSize(const QFontMetricsF& fm) const {
  double width = 0.0;
  int rows = 0;
  for (const PlotSeries& s : m_series) {
    if (!s.m_inLegend) continue;
    width = std::max(width, fm.horizontalAdvance(s.m_name));
    ++rows;
  }
  // The 34 px beyond the widest name hold the 18 px colour stroke and its gaps; no legend entries
  // gives an empty size, which LegendArea returns as an empty rectangle.
  return rows == 0 ? QSizeF() : QSizeF(width + 34, (fm.height() + 2) * rows + 8);
}

QRectF AnalysisPlot::LegendArea(const QRectF& bounds) const {
  const QSizeF size = LegendSize(QFontMetricsF(font()));
  return size.isEmpty() ? QRectF() : LegendBox(PlotArea(bounds), size);
}

void AnalysisPlot::DrawLegend(QPainter& p, const QRectF& a) const {
  const QFontMetricsF fm(p.font());
  QStringList names;
  std::vector<QColor> colours;
  for (const PlotSeries& s : m_series) {
    if (s.m_inLegend) {
      names << s.m_name;
      colours.push_back(s.m_colour);
    }
  }
  if (names.isEmpty()) return;
  const double row = fm.height() + 2;
  const QRectF box = LegendBox(a, LegendSize(fm));
  p.setPen(Qt::gray);
  p.setBrush(QColor(255, 255, 255, 230));
  p.drawRect(box);
  for (int i = 0; i < names.size(); ++i) {
    const double y = box.top() + 4 + row * i + row / 2;
    p.setPen(QPen(colours[static_cast<size_t>(i)], 3.0));
    p.drawLine(QPointF(box.left() + 4, y), QPointF(box.left() + 22, y));
    p.setPen(Qt::black);
    p.drawText(QPointF(box.left() + 28, y + fm.ascent() / 2 - 1), names[i]);
  }
  p.setBrush(Qt::NoBrush);
}

QRectF AnalysisPlot::LegendBox(const QRectF& a, QSizeF size) const {
  constexpr double kInset = 6.0;
  const QRectF corners[] = {
      QRectF(QPointF(a.right() - size.width() - kInset, a.top() + kInset), size),
      QRectF(QPointF(a.right() - size.width() - kInset, a.bottom() - size.height() - kInset), size),
      QRectF(QPointF(a.left() + kInset, a.bottom() - size.height() - kInset), size),
      QRectF(QPointF(a.left() + kInset, a.top() + kInset), size)};
  // The corner with the fewest drawn points under it; the first of equals.
  size_t best = 0;
  // The order of the corners settles ties: top right, then bottom right, bottom left, top left.
  long fewest = -1;
  for (size_t c = 0; c < std::size(corners); ++c) {
    long under = 0;
    for (const PlotSeries& s : m_series) {
      if (s.m_rightAxis && !m_rightShown) continue;
      for (size_t i = 0; i < s.m_x.size() && i < s.m_y.size(); ++i) {
        if (!std::isfinite(s.m_y[i]) || (m_logX && s.m_x[i] <= 0.0)) continue;
        const QPointF at(ToScreenX(s.m_x[i], a), ToScreenY(s.m_y[i], s.m_rightAxis, a));
        if (corners[c].contains(at)) ++under;
      }
    }
    if (fewest < 0 || under < fewest) {
      fewest = under;
      best = c;
    }
  }
  return corners[best];
}

void AnalysisPlot::DrawValidity(QPainter& p, const QRectF& a) const {
  // Nothing is shaded for a limit of 0 or below, or on a log x axis for a limit at or left of the
  // view's low end.
  if (!(m_validFrom > 0.0) || (m_logX && m_validFrom <= m_x.m_low)) return;
  // Clamping makes a limit past the right edge shade the whole area and one before the left edge
  // shade nothing.
  const double x = std::clamp(ToScreenX(m_validFrom, a), a.left(), a.right());
  p.fillRect(QRectF(QPointF(a.left(), a.top()), QPointF(x, a.bottom())), QColor(120, 120, 120, 45));
  p.setPen(QPen(QColor(90, 90, 90), 1.2, Qt::DashLine));
  p.drawLine(QPointF(x, a.top()), QPointF(x, a.bottom()));
  if (!m_validNote.isEmpty()) {
    p.setPen(QColor(60, 60, 60));
    p.drawText(QPointF(x + 4, a.bottom() - 6), m_validNote);
  }
}

void AnalysisPlot::DrawMap(QPainter& p, const QRectF& a) const {
  if (m_map.Empty()) return;
  // One colour per pixel from the nearest cell: the same at any size, PNG or SVG.
  const QRect pixels = a.toAlignedRect();
  QImage image(pixels.size(), QImage::Format_RGB32);
  image.fill(Qt::white);
  for (int py = 0; py < image.height(); ++py) {
    // The map's y is always unmapped linearly, so it lines up with the left axis only while that
    // axis is linear.
    const double y = Unmap(pixels.top() + py + 0.5, m_y, false, a.bottom(), a.top());
    for (int px = 0; px < image.width(); ++px) {
      const double x = FromScreenX(pixels.left() + px + 0.5, a);
      double level = 0.0;
      if (!m_map.LevelAt(x, y, level)) continue;
      // Levels from m_topDb - m_spanDb up to m_topDb give t from 0 to 1, and levels outside are
      // clamped: with top 0 and span 60, -30 dB gives t 0.5.
      const double t = std::clamp((level - (m_map.m_topDb - m_map.m_spanDb)) / m_map.m_spanDb, 0.0, 1.0);
      // Dark blue through red to pale yellow: the level reads as brightness.
      const QColor c = QColor::fromHsvF(std::fmod(0.66 - 0.52 * t + 1.0, 1.0), 0.95 - 0.65 * t * t, 0.15 + 0.85 * t);
      image.setPixel(px, py, c.rgb());
    }
  }
  p.drawImage(pixels.topLeft(), image);
}

void AnalysisPlot::DrawReadout(QPainter& p, const QRectF& a) const {
  // The dotted line follows m_cursorX, which mouseMoveEvent sets even outside the area; m_cursorIn
  // alone decides whether anything is drawn.
  if (!m_cursorIn) return;
  const double x = ToScreenX(m_cursorX, a);
  p.setPen(QPen(Qt::darkGray, 1.0, Qt::DotLine));
  p.drawLine(QPointF(x, a.top()), QPointF(x, a.bottom()));
  const QStringList lines = Readout(m_cursorX);
  const QFontMetricsF fm(p.font());
  double width = 0.0;
  for (const QString& l : lines)
    width = std::max(width, fm.horizontalAdvance(l));
  const QRectF box(a.left() + 6, a.top() + 6, width + 12, (fm.height() + 1) * lines.size() + 8);
  p.setPen(Qt::gray);
  p.setBrush(QColor(255, 255, 230, 235));
  p.drawRect(box);
  p.setPen(Qt::black);
  for (int i = 0; i < lines.size(); ++i) {
    p.drawText(QPointF(box.left() + 6, box.top() + 4 + fm.ascent() + (fm.height() + 1) * i), lines[i]);
  }
}

void AnalysisPlot::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Drawn after and outside Render, so images, SVG and the clipboard never contain the read-out.
  Render(p, rect());
  DrawReadout(p, PlotArea(rect()));
}

QImage AnalysisPlot::ToImage() const {
  QImage image(size(), QImage::Format_RGB32);
  QPainter p(&image);
  Render(p, QRectF(QPointF(0, 0), QSizeF(size())));
  return image;
}

QByteArray AnalysisPlot::ToSvg() const {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  QSvgGenerator svg;
  svg.setOutputDevice(&buffer);
  svg.setSize(size());
  svg.setViewBox(QRect(QPoint(0, 0), size()));
  svg.setTitle(m_title);
  {
    QPainter p(&svg);
    Render(p, QRectF(QPointF(0, 0), QSizeF(size())));
  }
  return buffer.data();
}

void AnalysisPlot::CopyToClipboard() const { QApplication::clipboard()->setImage(ToImage()); }

int AnalysisPlot::MarkerNear(double px) const {
  const QRectF a = PlotArea(rect());
  for (size_t i = 0; i < m_markers.size(); ++i) {
    // Only movable markers within 6 px count, and the lowest index wins when several are that
    // close.
    if (m_movable[i] && std::abs(ToScreenX(m_markers[i], a) - px) <= kMarkerGrabPx) return static_cast<int>(i);
  }
  return -1;
}

void AnalysisPlot::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  m_draggedMarker = MarkerNear(event->position().x());
  // A press away from any movable marker starts a pan; the ranges at the press are saved so each
  // move offsets from them rather than from the last move.
  if (m_draggedMarker < 0) {
    m_panning = true;
    m_panFrom = event->position();
    m_panX = m_x;
    m_panY = m_y;
    m_panRight = m_right;
    setCursor(Qt::ClosedHandCursor);
  }
}

void AnalysisPlot::mouseMoveEvent(QMouseEvent* event) {
  const QRectF a = PlotArea(rect());
  const QPointF pos = event->position();
  m_cursorIn = a.contains(pos);
  m_cursorX = FromScreenX(pos.x(), a);
  if (m_draggedMarker >= 0) {
    // The dragged marker is clamped to the area's edges, so it stays within the visible x range.
    const double x = FromScreenX(std::clamp(pos.x(), a.left(), a.right()), a);
    m_markers[static_cast<size_t>(m_draggedMarker)] = x;
    emit MarkerMoved(m_draggedMarker, x);
  } else if (m_panning) {
    m_userView = true;
    const double dx = pos.x() - m_panFrom.x(), dy = pos.y() - m_panFrom.y();
    const auto shiftX = [&](double v) {
      // Each end moves by the pixel offset on screen and is mapped back, so on a log axis a drag
      // scales the range by a factor rather than adding a constant.
      return Unmap(MapTo(v, m_panX, m_logX, a.left(), a.right()) - dx, m_panX, m_logX, a.left(), a.right());
    };
    m_x = {shiftX(m_panX.m_low), shiftX(m_panX.m_high)};
    const double yShift = dy / a.height();
    const auto shiftY = [&](double v) {
      return Unmap(MapTo(v, m_panY, m_logY, a.bottom(), a.top()) - dy, m_panY, m_logY, a.bottom(), a.top());
    };
    m_y = {shiftY(m_panY.m_low), shiftY(m_panY.m_high)};
    // The right axis is always linear, so it shifts by the same fraction of its span as the mouse
    // moved of the area's height.
    m_right = {m_panRight.m_low + yShift * (m_panRight.m_high - m_panRight.m_low),
               m_panRight.m_high + yShift * (m_panRight.m_high - m_panRight.m_low)};
  } else {
    setCursor(MarkerNear(pos.x()) >= 0 ? Qt::SizeHorCursor : Qt::CrossCursor);
  }
  update();
}

void AnalysisPlot::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  m_draggedMarker = -1;
  m_panning = false;
  setCursor(Qt::CrossCursor);
}

void AnalysisPlot::mouseDoubleClickEvent(QMouseEvent*) { ResetView(); }

void AnalysisPlot::wheelEvent(QWheelEvent* event) {
  const QRectF a = PlotArea(rect());
  // A standard notch is 120 units: a delta of 240 gives factor 1.25^-2 = 0.64, a zoom in; a purely
  // horizontal scroll gives 0 and is ignored.
  const double notches = event->angleDelta().y() / 120.0;
  if (notches == 0.0) return;
  const double factor = std::pow(kZoomStep, -notches);
  const QPointF pos = event->position();
  const auto zoom = [&](AxisRange r, bool log, double from, double to, double at) {
    // The value under the cursor stays in place while both ends move toward or away from it by the
    // factor, in log space on a log axis.
    const double centre = log ? std::log(Unmap(at, r, log, from, to)) : Unmap(at, r, log, from, to);
    const double low = log ? std::log(r.m_low) : r.m_low, high = log ? std::log(r.m_high) : r.m_high;
    AxisRange z{centre + (low - centre) * factor, centre + (high - centre) * factor};
    if (z.m_high - z.m_low < kMinSpan) return r;
    return log ? AxisRange{std::exp(z.m_low), std::exp(z.m_high)} : z;
  };
  m_userView = true;
  // Ctrl zooms both y axes around the cursor's height; without it only x zooms.
  if (event->modifiers() & Qt::ControlModifier) {
    m_y = zoom(m_y, m_logY, a.bottom(), a.top(), pos.y());
    m_right = zoom(m_right, false, a.bottom(), a.top(), pos.y());
  } else {
    m_x = zoom(m_x, m_logX, a.left(), a.right(), pos.x());
  }
  update();
}

void AnalysisPlot::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) {
    CopyToClipboard();
    return;
  }
  QWidget::keyPressEvent(event);
}

void AnalysisPlot::leaveEvent(QEvent*) {
  m_cursorIn = false;
  update();
}
