/*
 * Draws the impulse response's views off-screen with Qt and hands each picture to CPlotFile::Save
 * as a painting callback. The two public methods first check that there is data, then choose a
 * painter: frequency curves against a value axis trimmed of outliers, a waterfall of stacked,
 * filled slices, or a spectrogram colour map. Each painter lays out a CPlotFrame for the first and
 * last frequency, which maps frequency to x, draws the grid and box, then clips to the plot area
 * before drawing data. The spectrogram spaces frequencies geometrically, so its grid must be
 * ascending and positive.
 */
#include "analysis/CViewPlot.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

#include "analysis/CCurvePicture.h"
#include "analysis/CPlotFile.h"
#include "analysis/CPlotFrame.h"
#include "analysis/CTimeFrequency.h"

namespace {

// Curves past the fourth reuse these colours in turn, because the index is taken modulo the
// table's size.
const QColor kCurveColours[] = {QColor(0, 70, 160), QColor(170, 60, 0), QColor(0, 130, 60), QColor(120, 0, 150)};
const QColor kGridGrey(220, 220, 220);
// The waterfall's axis always covers 50 dB below its rounded top, with a grid line every 10 dB.
constexpr double kWaterfallSpanDb = 50.0;
constexpr double kWaterfallStepDb = 10.0;
constexpr double kMapSpanDb = 60.0;  // the spectrogram's colours cover this much below its peak
constexpr double kLevelRoundDb = 5.0;
constexpr double kTrimShare = 0.02;  // a curve's outliers left off the value axis at each end

// 1, 2 or 5 times a power of ten, giving about `lines` steps over span.
double NiceStep(double span, int lines) {
  // Example: span 37 over 8 lines gives raw 4.625 and power 1; 1 and 2 are too small, so the step
  // is 5. A raw of 9.5 passes all three and falls through to 10.
  const double raw = span / lines;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (const double m : {1.0, 2.0, 5.0}) {
    if (m * power >= raw) return m * power;
  }
  return 10.0 * power;
}

struct CValueAxis {
  double m_top, m_bottom, m_step;
};

// The values' range, the outermost few per cent left out (a group delay near
// a notch is not worth the whole axis).
CValueAxis AxisOf(const CCurvePicture& picture) {
  // Only finite values count. With no finite value at all, the axis falls back to 0 to 1.
  std::vector<double> all;
  for (const CCurvePicture::CCurve& c : picture.m_curves) {
    for (const double v : c.m_values)
      if (std::isfinite(v)) all.push_back(v);
  }
  if (all.empty()) all = {0.0, 1.0};
  std::sort(all.begin(), all.end());
  // Fewer than 50 values trim nothing. With 500 values, trim is 10, so lo is all[10] and hi is
  // all[489].
  const size_t trim = static_cast<size_t>(kTrimShare * static_cast<double>(all.size()));
  double lo = all[trim], hi = all[all.size() - 1 - trim];
  // A flat curve gets a one-unit range, so that Y never divides by a zero height.
  if (hi - lo < 1e-9) {
    lo -= 0.5;
    hi += 0.5;
  }
  // Example: lo −12 and hi 8 give 22 after the 10 % margin, so the step is 5. The top is
  // 5·ceil(1.65) = 10 and the bottom is 5·floor(−2.45) = −15.
  const double step = NiceStep((hi - lo) * 1.1, 8);
  return {step * std::ceil(hi / step + 0.05), step * std::floor(lo / step - 0.05), step};
}

double Y(const QRectF& area, const CValueAxis& axis, double v) {
  // Values outside the axis map outside the area, and the clip rectangle set before drawing hides
  // them.
  return area.top() + area.height() * (axis.m_top - v) / (axis.m_top - axis.m_bottom);
}

void PaintCurves(QPainter& p, const CCurvePicture& picture) {
  p.setRenderHint(QPainter::Antialiasing);
  const CPlotFrame frame(picture.m_frequency.front(), picture.m_frequency.back());
  const QRectF& area = frame.Area();
  const CValueAxis axis = AxisOf(picture);
  frame.DrawFrequencyGrid(p);
  frame.DrawValueGrid(p, axis.m_top, axis.m_bottom, axis.m_step, picture.m_unit.c_str(), Qt::black,
                      [&](double v) { return Y(area, axis, v); });
  frame.DrawBox(p);
  p.setClipRect(area);
  for (size_t c = 0; c < picture.m_curves.size(); ++c) {
    const QColor colour = kCurveColours[c % std::size(kCurveColours)];
    QPainterPath path;
    bool drawing = false;
    // Each curve's m_values is indexed by frequency position, so it must be at least as long as
    // m_frequency.
    for (size_t i = 0; i < picture.m_frequency.size(); ++i) {
      const double v = picture.m_curves[c].m_values[i];
      // A non-finite value ends the current stroke. The next finite value starts a new one with
      // moveTo, leaving a gap instead of a line across it.
      if (!std::isfinite(v)) {
        drawing = false;
        continue;
      }
      const QPointF point(frame.X(picture.m_frequency[i]), Y(area, axis, v));
      if (drawing)
        path.lineTo(point);
      else
        path.moveTo(point);
      drawing = true;
    }
    p.setPen(QPen(colour, 2));
    p.drawPath(path);
    // The pen still holds the curve's colour, so each name is written in its own colour, stacked
    // 18 px per curve.
    p.drawText(QRectF(area.left() + 10, area.top() + 6 + 18 * static_cast<double>(c), 400, 18),
               Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(picture.m_curves[c].m_name));
  }
  frame.DrawTitles(p, picture.m_title, "Hz");
}

double LevelTop(const std::vector<std::vector<double>>& levels) {
  // With no finite level the top stays −300. Example: 87.1 rounds up to 90, and −3.2 rounds up to
  // 0.
  double top = -300.0;
  for (const std::vector<double>& row : levels) {
    for (const double v : row)
      if (std::isfinite(v)) top = std::max(top, v);
  }
  return kLevelRoundDb * std::ceil(top / kLevelRoundDb);
}

// Later slices further back: each drawn over the ones behind it, filled
// down to the floor so that what it hides stays hidden.
void PaintWaterfall(QPainter& p, const CTimeFrequency& v, const std::string& title) {
  p.setRenderHint(QPainter::Antialiasing);
  const size_t slices = v.TimesMs().size();
  const CPlotFrame whole(v.Frequency().front(), v.Frequency().back());
  const QRectF& area = whole.Area();
  // The front panel is shrunk by a quarter of the width and 40 % of the height. A slice at depth 1
  // is moved by the full shift, up and to the right.
  const double shiftX = 0.25 * area.width(), shiftY = 0.4 * area.height();
  const QRectF front(area.left(), area.top() + shiftY, area.width() - shiftX, area.height() - shiftY);
  const CPlotFrame frontFrame(v.Frequency().front(), v.Frequency().back(), front);
  const double top = LevelTop(v.LevelDb());
  const CValueAxis axis{top, top - kWaterfallSpanDb, kWaterfallStepDb};
  frontFrame.DrawFrequencyGrid(p);
  frontFrame.DrawValueGrid(p, axis.m_top, axis.m_bottom, axis.m_step, "dB", Qt::black,
                           [&](double db) { return Y(front, axis, db); });
  frontFrame.DrawBox(p);
  p.setClipRect(area);
  // Counting down draws the last slice first. Slice 0, at the front, is painted last, over all the
  // others.
  for (size_t k = slices; k-- > 0;) {
    // Example: with 30 slices, k = 15 gives depth 15/29 ≈ 0.52. A single slice sits at the front.
    const double depth = slices > 1 ? static_cast<double>(k) / static_cast<double>(slices - 1) : 0.0;
    const QRectF slice = front.translated(depth * shiftX, -depth * shiftY);
    const CPlotFrame sliceFrame(v.Frequency().front(), v.Frequency().back(), slice);
    QPainterPath path;
    // The outline runs from the slice's bottom-left along the levels to the bottom-right and is
    // closed. Filled white, it covers whatever lies behind it.
    path.moveTo(slice.left(), slice.bottom());
    for (size_t i = 0; i < v.Frequency().size(); ++i) {
      const double db = std::clamp(v.LevelDb()[k][i], axis.m_bottom, axis.m_top);
      path.lineTo(sliceFrame.X(v.Frequency()[i]), Y(slice, axis, db));
    }
    path.lineTo(slice.right(), slice.bottom());
    path.closeSubpath();
    // The outline colour runs from (0, 40, 160) at the front to (160, 120, 80) at the back.
    const int shade = static_cast<int>(160 * depth);
    p.setBrush(Qt::white);
    p.setPen(QPen(QColor(shade, 40 + shade / 2, 160 - shade / 2), 1));
    p.drawPath(path);
    // Every fifth slice, counted from 0, gets its time written beside its base.
    if (k % 5 == 0) {
      p.setPen(Qt::black);
      p.drawText(QRectF(slice.right() + 4, slice.bottom() - 9, 80, 18), Qt::AlignLeft | Qt::AlignVCenter,
                 QString::number(v.TimesMs()[k], 'f', 2) + " ms");
    }
  }
  // Clears the white fill so that the titles are not drawn with it.
  p.setBrush(Qt::NoBrush);
  whole.DrawTitles(p, title, "Hz");
}

// Dark blue (the floor) through cyan and yellow to red (the peak).
QRgb MapColour(double share) {
  const double s = std::clamp(share, 0.0, 1.0);
  const auto ramp = [](double x) { return static_cast<int>(255 * std::clamp(x, 0.0, 1.0)); };
  // Examples: 0 gives (0, 0, 255), 1 gives (255, 0, 0), and 0.5 gives (102, 255, 89).
  return qRgb(ramp(2.0 * s - 0.6), ramp(s < 0.75 ? 2.0 * s : 4.0 * (1.0 - s)), ramp(0.5 + 1.5 * (0.4 - s)));
}

void PaintSpectrogram(QPainter& p, const CTimeFrequency& v, const std::string& title) {
  const CPlotFrame frame(v.Frequency().front(), v.Frequency().back());
  const QRectF& area = frame.Area();
  const double top = LevelTop(v.LevelDb());
  const std::vector<double>& f = v.Frequency();
  const std::vector<double>& t = v.TimesMs();
  const int width = static_cast<int>(area.width()), height = static_cast<int>(area.height());
  QImage map(width, height, QImage::Format_RGB32);
  for (int x = 0; x < width; ++x) {
    // The pixel centre is mapped geometrically from the first to the last frequency. lower_bound
    // then picks the first grid frequency at or above it, clamped to the last. Example: 20 Hz to
    // 20 kHz over 1000 px puts x = 499 near 631 Hz.
    const double at = f.front() * std::pow(f.back() / f.front(), (x + 0.5) / width);
    const size_t column = static_cast<size_t>(std::lower_bound(f.begin(), f.end(), at) - f.begin());
    const size_t i = std::min(column, f.size() - 1);
    for (int y = 0; y < height; ++y) {
      // Times run downward, with rows split evenly over the height. Example: 30 rows over 400 px
      // put y = 0 in row 0.
      const size_t row =
          std::min(t.size() - 1, static_cast<size_t>((y + 0.5) / height * static_cast<double>(t.size())));
      // A level at the rounded top gives share 1, which is red. A level 60 dB below gives 0, which
      // is blue, and anything lower clamps to blue.
      map.setPixel(x, y, MapColour(1.0 - (top - v.LevelDb()[row][i]) / kMapSpanDb));
    }
  }
  // The grid's labels, its lines hidden under the map.
  frame.DrawFrequencyGrid(p);
  // The image is scaled into the area, covering the grid lines just drawn beneath it.
  p.drawImage(area, map);
  const double span = t.back() - t.front();
  const CValueAxis axis{t.front(), t.back(), NiceStep(span, 8)};
  // The earliest time maps to the top of the area and the last time to the bottom.
  const auto y = [&](double ms) { return area.top() + area.height() * (ms - t.front()) / std::max(span, 1e-9); };
  p.setPen(Qt::black);
  // Labels fall on multiples of the step within the span of times.
  for (double ms = axis.m_step * std::ceil(t.front() / axis.m_step); ms <= t.back() + 1e-9; ms += axis.m_step)
    p.drawText(QRectF(0, y(ms) - 9, CPlotFrame::kLeft - 6, 18), Qt::AlignRight | Qt::AlignVCenter,
               QString::number(ms) + " ms");
  // The colour scale in the right margin.
  const QRectF scale(area.right() + 10, area.top(), 16, area.height() / 2);
  for (int i = 0; i < static_cast<int>(scale.height()); ++i) {
    // Row 0 of the scale gets share 1, so the peak colour is at the top, matching the labels
    // below.
    p.setPen(QColor::fromRgb(MapColour(1.0 - i / scale.height())));
    p.drawLine(QPointF(scale.left(), scale.top() + i), QPointF(scale.right(), scale.top() + i));
  }
  p.setPen(Qt::black);
  p.drawText(QRectF(scale.left() - 8, scale.bottom() + 2, 60, 18), Qt::AlignLeft, QString::number(top - kMapSpanDb));
  p.drawText(QRectF(scale.left() - 8, scale.top() - 20, 60, 18), Qt::AlignLeft, QString::number(top) + " dB");
  frame.DrawBox(p);
  frame.DrawTitles(p, title, "Hz");
}

}  // namespace

bool CViewPlot::SaveCurves(const CCurvePicture& picture, const std::string& path, std::string& error) {
  // At least two frequencies and one curve are required; otherwise no file is written.
  if (picture.m_frequency.size() < 2 || picture.m_curves.empty()) {
    error = "no curve to draw";
    return false;
  }
  return CPlotFile::Save(
      path, CPlotFrame::kWidth, CPlotFrame::kHeight, picture.m_title, [&](QPainter& p) { PaintCurves(p, picture); },
      error);
}

bool CViewPlot::SaveTimeFrequency(const CTimeFrequency& view, EStyle style, const std::string& title,
                                  const std::string& path, std::string& error) {
  // At least two frequencies and one time row are required.
  if (view.Frequency().size() < 2 || view.TimesMs().empty()) {
    error = "no view to draw";
    return false;
  }
  return CPlotFile::Save(
      path, CPlotFrame::kWidth, CPlotFrame::kHeight, title,
      [&](QPainter& p) {
        // Any style other than Waterfall draws the spectrogram.
        if (style == EStyle::Waterfall)
          PaintWaterfall(p, view, title);
        else
          PaintSpectrogram(p, view, title);
      },
      error);
}
