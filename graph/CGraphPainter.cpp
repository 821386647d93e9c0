/*
 * Renders the response graph into a QImage created on the first Paint: frame and axes, then the
 * curve, then the caption, all through a CGraphCanvas. Layout constants use (x, v) with v counted
 * up from the bottom and passed through Row. DrawFrame sets the column and major-row counts in
 * m_plot that DrawCurve and DrawLevelLabels read, and DrawCursorLines fills the cursor fields that
 * DrawCursorText prints. The last view is kept so CaptureBitmap can redraw without the cursor
 * through a copy of this painter.
 */
#include "graph/CGraphPainter.h"

#include "common/CClassicLocale.h"
#include "common/CUtil.h"
#include "common/FormatAxisNumber.h"
#include "curve/ResponseCurve.h"
#include "graph/CGraphCanvas.h"
#include "graph/CGraphView.h"

#include <QPainter>
#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

namespace {

// Plot area, as (x, v): x from the left edge, v upward from the bottom edge.
constexpr int kLeft = CGraphPainter::kPlotLeft;
constexpr int kAxisV = CGraphPainter::kAxisV;
constexpr int kPlotColumns = CGraphPainter::kPlotColumns;
constexpr int kFreqAxisEnd = 1049;
constexpr int kLevelAxisTop = 441;
constexpr int kGridTop = 427;  // vertical grid and decade lines end below it
constexpr int kGridLeft = 34;
constexpr int kGridRight = 1033;
constexpr int kRowStep = 9;      // pixels between level ticks
constexpr int kLevelTicks = 45;  // ticks 0..45
constexpr int kMajorEvery = 3;   // every third tick is a major grid line
constexpr int kMajorTickX = 27;
constexpr int kMinorTickX = 30;
constexpr int kLevelTickX = 32;
constexpr int kMajorFreqTick = 16;
constexpr int kMinorFreqTick = 19;
constexpr int kFreqLabelV = 8;
constexpr int kLevelLabelDrop = 4;
constexpr int kFreqLabelWidth = 6;
constexpr int kFreqLabelGapDigits = 2;  // the least room between two frequency labels, in digits
constexpr int kLevelLabelWidth = 8;
constexpr int kDecades = 4;  // at most four decades are subdivided
constexpr double kFreqSlack = 0.001;
constexpr double kMinDisplayFreq = 0.01;
constexpr double kDecadeSlack = 0.01;
constexpr double kPixelsPerDb = 4.5;
constexpr int kZeroDbV = 426;
constexpr int kUnitX = 38;
constexpr int kUnitV = 442;
constexpr int kCursorFreqDx = 52;
constexpr int kCursorFreqV = 38;
constexpr int kCursorLevelX = 40;
constexpr int kCursorLevelDv = 3;
constexpr int kCaptionTop = 8;
constexpr std::size_t kMaxCaption = 517;
constexpr int kLastPoint = ResponseCurve::kMaxPoints - 1;
constexpr int kFirstLevelPoint = 2;  // points 0 and 1 come before the sweep's level settles
const QColor kBlack(0, 0, 0);

// Frequency labels at these multiples of a decade start.
constexpr bool LabelledMultiple(int j) { return j == 2 || j == 3 || j == 4 || j == 5 || j == 7 || j == 10; }

// Example: 0 dB gives v 426, -10 dB gives 381 and -90 dB gives 21.
int HeightOf(double level) { return kZeroDbV + static_cast<int>(std::round(kPixelsPerDb * level)); }

// Levels below the axis are drawn on the axis rather than under it.
int RaisedHeightOf(double level) { return std::max(HeightOf(level), kAxisV); }

// Point index of the stored curve for a display position, clamped to the curve.
int ClampedIndex(double position) {
  // The negated test also sends NaN to point 0; e.g. 12.6 gives point 13.
  if (!(position > 0.0)) return 0;
  if (position >= kLastPoint) return kLastPoint;
  return static_cast<int>(std::round(position));
}

// The point drawn at a plot column: the column itself when the display range is
// the measured one, else the point nearest the column's frequency.
int PointAtColumn(const CGraphView& view, int column) {
  if (view.m_fMin == view.m_measuredFMin && view.m_fMax == view.m_measuredFMax) return column;
  const double f = view.m_fMin * std::pow(view.m_fMax / view.m_fMin, column / static_cast<double>(kPlotColumns));
  // Inverts PointFrequency: over a measured 20 to 20000 Hz, 1000 points span three decades, 333.3
  // per decade, so 200 Hz maps to point 333.
  const double pointsPerDecade = kLastPoint / std::log10(view.m_measuredFMax / view.m_measuredFMin);
  return ClampedIndex(std::log10(f / view.m_measuredFMin) * pointsPerDecade);
}

QString AxisLabel(double value, int width) { return QString::fromStdString(FormatAxisNumber(value, width)); }

}  // namespace

struct CGraphPainter::Scale {
  double fMin;
  double fMax;
  double ppd;  // pixels per decade

  // Adding 0.5 before floor rounds halves upward; f = fMax lands at kLeft + kPlotColumns because
  // ppd spans the whole range.
  int X(double f) const { return kLeft + static_cast<int>(std::floor(ppd * std::log10(f / fMin) + 0.5)); }
};

CGraphPainter::CGraphPainter(ResponseCurve& graph) : m_graph(graph) {}

bool CGraphPainter::Paint(const CGraphView& view, QSize clientSize) {
  if (clientSize.width() <= 0 || clientSize.height() <= 0) return false;
  // The image is created only once; later paints draw into the same one.
  if (m_image.isNull()) {
    m_image = QImage(clientSize, QImage::Format_RGB32);
    if (m_image.isNull()) return false;
  }
  m_view = view;
  QPainter painter(&m_image);
  return Draw(painter, view, clientSize);
}

bool CGraphPainter::Draw(QPainter& painter, const CGraphView& view, QSize size) {
  if (!painter.isActive()) return false;
  m_width = size.width();
  m_height = size.height();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setRenderHint(QPainter::TextAntialiasing, false);
  painter.setBackgroundMode(Qt::TransparentMode);
  CGraphCanvas canvas(painter);
  // Order matters: DrawFrame sets m_plot.m_columns before DrawCurve reads it, and the caption
  // lands on top of the curve.
  DrawFrame(canvas, view);
  DrawCurve(canvas, view);
  DrawCaption(canvas, view);
  return true;
}

bool CGraphPainter::CursorShown() const { return m_plot.m_cursorColumn > 0; }

void CGraphPainter::DrawAgain(QPainter& painter, bool withCursor) const {
  if (m_image.isNull()) return;
  CGraphPainter again(m_graph);
  again.m_plot = m_plot;
  // The copy draws on the caller's painter and leaves this painter's image and plot state
  // untouched; a cursor column of -1 hides the read-out.
  if (!withCursor) again.m_plot.m_cursorColumn = -1;
  again.Draw(painter, m_view, QSize(m_width, m_height));
}

QImage CGraphPainter::CaptureBitmap(bool withCursor) const {
  // The cached image is copied as it is unless a shown cursor must be taken out.
  if (m_image.isNull() || withCursor || !CursorShown()) return m_image.copy();
  QImage image(m_image.size(), m_image.format());
  QPainter painter(&image);
  DrawAgain(painter, false);
  return image;
}

void CGraphPainter::HorizontalLine(CGraphCanvas& canvas, int x0, int x1, int v) { canvas.Line(x0, Row(v), x1, Row(v)); }

void CGraphPainter::VerticalLine(CGraphCanvas& canvas, int x, int v0, int v1) { canvas.Line(x, Row(v0), x, Row(v1)); }

void CGraphPainter::DrawFrame(CGraphCanvas& canvas, const CGraphView& view) {
  canvas.Rectangle(QRect(0, 0, m_width, m_height), CGraphPalette::Colour(CGraphPalette::kOutline),
                   m_palette.Brush(CGraphPalette::kBackground));
  // Set before the range check, so the curve is still drawn when the axes are skipped.
  m_plot.m_columns = kPlotColumns;

  const double fMin = view.m_fMin;
  const double fMax = view.m_fMax;
  // The axes need a range from 0.01 Hz on that covers at least a decade.
  if (fMin < kMinDisplayFreq || fMax / 10 + kDecadeSlack < fMin || 10 * fMin - kDecadeSlack > fMax) return;
  const Scale scale{fMin, fMax, kPlotColumns / std::log10(fMax / fMin)};
  DrawFrequencyAxis(canvas, scale);
  DrawLevelAxis(canvas);

  canvas.SetPenColour(CGraphPalette::Colour(CGraphPalette::kMajorGrid));
  for (int k = 1; k <= kDecades; ++k) {
    const double decade = fMin * std::pow(10.0, k);
    if (decade > fMax + kFreqSlack) break;
    // Drawn after DrawFrequencyAxis, so each decade line covers the minor grid line drawn there
    // for the previous decade's tenfold multiple.
    VerticalLine(canvas, scale.X(decade), kAxisV + 1, kGridTop);
  }
  // Ticks 3, 6, ..., 45 give 15 major rows; DrawLevelLabels divides the level span by this count,
  // so it must run after this loop.
  m_plot.m_majorRows = 0;
  for (int i = kMajorEvery; i <= kLevelTicks; i += kMajorEvery) {
    HorizontalLine(canvas, kGridLeft, kGridRight, kAxisV + kRowStep * i);
    ++m_plot.m_majorRows;
  }
  DrawLevelLabels(canvas);
}

struct CGraphPainter::FrequencyLabel {
  int x;
  double f;
  bool decade;  // a decade's start or end: always drawn
};

void CGraphPainter::DrawFrequencyAxis(CGraphCanvas& canvas, const Scale& scale) {
  canvas.SetPenColour(kBlack);
  HorizontalLine(canvas, kLeft, kFreqAxisEnd, kAxisV);
  // Arrowhead.
  HorizontalLine(canvas, 1043, 1045, 20);
  HorizontalLine(canvas, 1043, 1047, 21);
  HorizontalLine(canvas, 1043, 1047, 23);
  HorizontalLine(canvas, 1043, 1045, 24);

  const QColor minorGrid = CGraphPalette::Colour(CGraphPalette::kMinorGrid);
  std::vector<FrequencyLabel> labels;
  // Decades start at the lower display limit itself, not at powers of ten.
  for (int i = 0; i < kDecades; ++i) {
    // Example: fMin = 20 and fMax = 20000 Hz give decade starts 20, 200, 2000 and 20000,
    // first-decade labels at 40, 60, 80, 100, 140 and 200, and a last decade start with no
    // multiples.
    const double decade = scale.fMin * std::pow(10.0, i);
    if (decade > scale.fMax + kFreqSlack) break;
    const int xd = scale.X(decade);
    // Reset each pass because the minor grid line below switches the colour.
    canvas.SetPenColour(kBlack);
    VerticalLine(canvas, xd, kAxisV, kMajorFreqTick);
    labels.push_back({xd, decade, true});
    for (int j = 2; j <= 10; ++j) {
      const double f = j * decade;
      if (f > scale.fMax + kFreqSlack) break;
      const int x = scale.X(f);
      canvas.SetPenColour(kBlack);
      VerticalLine(canvas, x, kAxisV, kMinorFreqTick);
      canvas.SetPenColour(minorGrid);
      VerticalLine(canvas, x, kAxisV + 1, kGridTop);
      // The tenfold multiple is flagged as a decade label; it repeats the next decade's start,
      // which DrawFrequencyLabels drops as a duplicate.
      if (LabelledMultiple(j)) labels.push_back({x, f, j == 10});
    }
  }
  DrawFrequencyLabels(canvas, labels);
}

void CGraphPainter::DrawFrequencyLabels(CGraphCanvas& canvas, const std::vector<FrequencyLabel>& labels) {
  const QFont& font = m_palette.SmallFont();
  const int gap = kFreqLabelGapDigits * canvas.TextWidth(QStringLiteral("0"), font);
  std::vector<std::pair<int, int>> taken;  // left and right of each label drawn
  const auto draw = [&](const FrequencyLabel& label) {
    const QString text = AxisLabel(label.f, kFreqLabelWidth);
    const int width = canvas.TextWidth(text, font);
    const int left = label.x - width / 2;
    const int right = left + width;
    for (const auto& [l, r] : taken) {
      if (l == left && r == right) return;  // a decade's end is the next one's start
      // Decade labels are dropped only as exact duplicates; other labels are dropped when within
      // the gap of any label already drawn.
      if (!label.decade && left < r + gap && right + gap > l) return;
    }
    taken.emplace_back(left, right);
    canvas.Text(label.x, Row(kFreqLabelV), text, CGraphCanvas::Align::CentreBaseline, font, kBlack);
  };
  // Decade labels go first so a crowded minor label can never keep one off the axis.
  for (const FrequencyLabel& label : labels)
    if (label.decade) draw(label);
  for (const FrequencyLabel& label : labels)
    if (!label.decade) draw(label);
}

void CGraphPainter::DrawLevelAxis(CGraphCanvas& canvas) {
  canvas.SetPenColour(kBlack);
  VerticalLine(canvas, kLeft, kAxisV, kLevelAxisTop);
  // Arrowhead.
  VerticalLine(canvas, 31, 435, 437);
  VerticalLine(canvas, 32, 435, 439);
  VerticalLine(canvas, 34, 435, 439);
  VerticalLine(canvas, 35, 435, 437);
  for (int i = 0; i <= kLevelTicks; ++i) {
    const int end = i % kMajorEvery == 0 ? kMajorTickX : kMinorTickX;
    // Ticks run leftward from x 32: every third to x 27, the rest to x 30.
    HorizontalLine(canvas, kLevelTickX, end, kAxisV + kRowStep * i);
  }
  canvas.SetPenColour(CGraphPalette::Colour(CGraphPalette::kMinorGrid));
  for (int i = 0; i <= kLevelTicks; ++i) {
    // Major rows are left out here; DrawFrame draws them in the major grid colour.
    if (i % kMajorEvery != 0) HorizontalLine(canvas, kGridLeft, kGridRight, kAxisV + kRowStep * i);
  }
}

void CGraphPainter::DrawLevelLabels(CGraphCanvas& canvas) {
  // Example: m_topDb 0 and m_bottomDb -90 over 15 major rows give 6 dB per labelled tick, ending
  // at the top value on tick 45.
  const double step = (m_plot.m_topDb - m_plot.m_bottomDb) / m_plot.m_majorRows;
  const QFont& font = m_palette.SmallFont();
  double value = m_plot.m_bottomDb;
  canvas.SetPenColour(kBlack);
  for (int i = 0; i <= kLevelTicks; ++i) {
    const int v = kAxisV + kRowStep * i;
    if (i % kMajorEvery != 0) {
      HorizontalLine(canvas, kLevelTickX, kMinorTickX, v);
      continue;
    }
    HorizontalLine(canvas, kLevelTickX, kMajorTickX, v);
    // Right-aligned at the major tick's end, with its baseline four pixels below the row.
    canvas.Text(kMajorTickX, Row(v - kLevelLabelDrop), AxisLabel(CUtil::RoundToSignificant(value), kLevelLabelWidth),
                CGraphCanvas::Align::RightBaseline, font, kBlack);
    value += step;
  }
  canvas.Text(kUnitX, Row(kUnitV), QStringLiteral("dB"), CGraphCanvas::Align::RightBaseline, font, kBlack);
}

void CGraphPainter::DrawCurve(CGraphCanvas& canvas, const CGraphView& view) {
  // A curve with nothing above -90 dB draws neither curve nor cursor.
  if (!m_graph.HasData()) return;
  // One consistent copy: the producer may append points while this paints.
  std::array<double, ResponseCurve::kCurveSize> src;
  double shown[ResponseCurve::kCurveSize];
  m_graph.ShownLevels(shown);
  for (int i = 0; i < ResponseCurve::kCurveSize; ++i)
    src[static_cast<std::size_t>(i)] = view.m_showSmoothed ? m_graph.SmoothedLevel(i) : shown[i];

  // Cursor lines go under the curve; their text is drawn after it, on top.
  const bool readOut = DrawCursorLines(canvas, view, src.data());
  // When the display range is the measured one, column i shows point i directly.
  const bool stored = view.m_fMin == view.m_measuredFMin && view.m_fMax == view.m_measuredFMax;
  canvas.SetPenColour(CGraphPalette::Colour(CGraphPalette::kCurve));
  const int columns = std::clamp(m_plot.m_columns, 0, kPlotColumns);
  for (int i = 0; i < columns; ++i) {
    const double level = src[static_cast<std::size_t>(i)];
    if (level < ResponseCurve::kBottomDb) {
      canvas.MoveTo(kLeft - 1 + i, Row(kAxisV));  // an empty point lifts the pen
      continue;
    }
    const int v =
        stored
            ? RaisedHeightOf(level)
            : RaisedHeightOf(std::max(src[static_cast<std::size_t>(PointAtColumn(view, i))], ResponseCurve::kBottomDb));
    // The first points hold no level yet: the curve starts at the first one that does.
    if (i <= kFirstLevelPoint)
      canvas.MoveTo(kLeft - 1 + i, Row(v));
    else
      canvas.LineTo(kLeft + i, Row(v));
  }
  if (readOut) DrawCursorText(canvas);
}

bool CGraphPainter::DrawCursorLines(CGraphCanvas& canvas, const CGraphView& view, const double* src) {
  const int c = m_plot.m_cursorColumn;
  // Column 0 and columns past point 1000 get no read-out.
  if (c <= 0 || c > kLastPoint || m_plot.m_columns <= 0) return false;
  // The read-out names the point drawn under the cursor: its frequency and its level.
  const int point = PointAtColumn(view, c);
  const double f = ResponseCurve::PointFrequency(view.m_measuredFMin, view.m_measuredFMax, point);
  // A point outside the displayed range gets no read-out.
  if (f < view.m_fMin || f > view.m_fMax) return false;
  m_plot.m_cursorFreq = CUtil::RoundToSignificant(f);
  const double level = src[static_cast<std::size_t>(point)];
  if (!(level > ResponseCurve::kBottomDb)) return false;
  m_plot.m_cursorLevel = level;
  const int v = HeightOf(level);
  if (v <= kAxisV) return false;
  canvas.SetPenColour(CGraphPalette::Colour(CGraphPalette::kCursor));
  canvas.MoveTo(kGridLeft + c, Row(kAxisV + 1));
  canvas.LineTo(kGridLeft + c, Row(v));
  canvas.LineTo(kLeft, Row(v));
  // The cursor fields are set only on this path, and DrawCursorText runs only when this returns
  // true.
  m_plot.m_cursorY = v;
  return true;
}

void CGraphPainter::DrawCursorText(CGraphCanvas& canvas) {
  const QColor colour = CGraphPalette::Colour(CGraphPalette::kCursor);
  const QFont& font = m_palette.CaptionFont();
  const CClassicLocale classic;  // a '.' in the numbers whatever the desktop's locale
  char text[64];
  // %g gives at most six significant digits, so 1234.5 prints as 1234.5 Hz.
  std::snprintf(text, sizeof text, "%g Hz", m_plot.m_cursorFreq);
  canvas.Text(m_plot.m_cursorColumn + kCursorFreqDx, Row(kCursorFreqV), QString::fromLatin1(text),
              CGraphCanvas::Align::RightBaseline, font, colour);
  std::snprintf(text, sizeof text, "%0.2f dB", m_plot.m_cursorLevel);
  // The level text sits just above the horizontal cursor line.
  canvas.Text(kCursorLevelX, Row(m_plot.m_cursorY + kCursorLevelDv), QString::fromLatin1(text),
              CGraphCanvas::Align::LeftBaseline, font, colour);
}

void CGraphPainter::DrawCaption(CGraphCanvas& canvas, const CGraphView& view) {
  const std::string& caption = view.m_graphCaption;
  // Empty captions and captions over 517 characters are not drawn.
  if (caption.empty() || caption.size() > kMaxCaption) return;
  // kCaptionTop is a device y from the top edge, not a v passed through Row.
  canvas.Text(m_width / 2, kCaptionTop, QString::fromStdString(caption), CGraphCanvas::Align::CentreTop,
              m_palette.CaptionFont(), CGraphPalette::Colour(CGraphPalette::kCaption));
}
