/*
 * Draws a microphone response plot into an 810×306 image, then copies it to the widget either at
 * its own size or scaled with its aspect kept. SetCurve turns a 1000-point level curve into one
 * pixel row per plot column through LevelToPreviewY. Each paint re-renders the frame and, when
 * m_showCurve is set, the curve. The curve is first checked by CurveValid; when invalid it is
 * hidden and reported through CurveRejected. X maps frequency on a log scale, and Y flips heights
 * measured up from the image bottom, using m_height as set by Render.
 */
#include "app/MicrophonePreview.h"

#include "common/CUtil.h"
#include "common/FormatAxisNumber.h"
#include "graph/CGraphCanvas.h"
#include "graph/CGraphPalette.h"

#include <QFontMetrics>
#include <QPainter>
#include <cmath>
#include <utility>
#include <vector>

namespace {
constexpr int kLeft = 30;  // plot's left edge and bottom inside the frame
constexpr int kBottom = 22;
constexpr double kLowest = 20.0;
// Set just above 20000 so that a loop reaching 20000 by repeated multiplication still passes the
// <= test if rounding lands slightly high.
constexpr double kHighest = 20000.001;
constexpr int kMinValidColumns = 10;
// Curve rows run from 0 to 249.
constexpr int kRowSpan = MicrophonePreview::kPlotHeight - 1;
constexpr int kMajorRows = 5;
constexpr int kLabelGap = 3;  // pixels kept free between two frequency labels
constexpr double kFirstPowerOfTen = 100.0;
using Align = CGraphCanvas::Align;
}  // namespace

MicrophonePreview::MicrophonePreview(const CGraphPalette& palette, QWidget* parent)
    : QWidget(parent), m_palette(palette) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  ClearCurve();
}

int32_t MicrophonePreview::LevelToPreviewY(double level) {
  level = std::clamp(level, kBottomDb, kTopDb);
  // For example, 0 dB gives (0+30)*249/50 = 149.4, which rounds to row 149; -30 dB gives row 0 and
  // +20 dB gives row 249.
  const double y = (level - kBottomDb) * kRowSpan / (kTopDb - kBottomDb);
  // This rounds half away from zero; after the clamp, y is never negative.
  const auto row = static_cast<int32_t>(y < 0 ? std::ceil(y - 0.5) : std::floor(y + 0.5));
  return std::clamp(row, 0, 404);
}

void MicrophonePreview::ClearCurve() {
  // -1 marks a column with no curve, which CurveValid rejects.
  for (int32_t& row : m_previewRows)
    row = -1;
}

int32_t MicrophonePreview::SetCurve(const double* curve) {
  constexpr int32_t W = kPlotWidth;
  for (int32_t c = 0; c < W; ++c) {
    // Column c samples curve position c*1000/750 with linear interpolation. Column 1 gives
    // d=1.333, so curve[1] plus a third of the step to curve[2]. Column 749 gives d=998.67 and
    // reads up to curve[999].
    const double d = static_cast<double>(c) * 1000 / W;
    const auto k = static_cast<int32_t>(std::floor(d));
    const double level = curve[k] + (curve[k + 1] - curve[k]) * (d - k);
    m_previewRows[c] = LevelToPreviewY(level);
  }
  // Two spare entries past the last column repeat it, for DrawCurve's second pass, which reads
  // rows[W].
  m_previewRows[W] = m_previewRows[W + 1] = m_previewRows[W - 1];
  int32_t above = 0;
  for (int32_t c = 0; c < W; ++c)
    above += m_previewRows[c] > 0 ? 1 : 0;
  return above;
}

bool MicrophonePreview::CurveValid() const {
  int32_t above = 0;
  for (int32_t c = 0; c < kPlotWidth; ++c) {
    // A column below 0 (as left by ClearCurve) or above 249 fails, and so does a curve with fewer
    // than 10 columns above the bottom row.
    if (m_previewRows[c] < 0 || m_previewRows[c] > kRowSpan) return false;
    above += m_previewRows[c] > 0 ? 1 : 0;
  }
  return above >= kMinValidColumns;
}

int MicrophonePreview::X(double f) const {
  // Each decade spans 250 pixels (750/3): 20 Hz maps to x=30, 200 Hz to 280, 2 kHz to 530 and 20
  // kHz to 780.
  return kLeft + static_cast<int>(std::floor((kPlotWidth / 3) * std::log10(f / kLowest) + 0.5));
}

QSize MicrophonePreview::sizeHint() const { return QSize(kImageWidth, kImageHeight); }

QSize MicrophonePreview::minimumSizeHint() const { return QSize(kImageWidth / 2, kImageHeight / 2); }

void MicrophonePreview::paintEvent(QPaintEvent*) {
  // The picture is redrawn into m_image on every paint before it is shown.
  Render();
  QPainter painter(this);
  // Drawn at its own size and shown whole: pixel for pixel, or scaled with its aspect kept.
  const QSize base(kImageWidth, kImageHeight);
  if (size() == base) {
    painter.drawImage(0, 0, m_image);
    return;
  }
  // The window colour fills the margins around the scaled picture.
  painter.fillRect(rect(), palette().color(QPalette::Window));
  QRect target(QPoint(0, 0), base.scaled(size(), Qt::KeepAspectRatio));
  target.moveCenter(rect().center());
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter.drawImage(target, m_image);
}

void MicrophonePreview::Render() {
  // The image is created once; later renders draw over it, and the frame's full-size rectangle
  // covers the old picture.
  if (m_image.isNull()) m_image = QImage(kImageWidth, kImageHeight, QImage::Format_RGB32);
  m_height = kImageHeight;
  QPainter painter(&m_image);
  CGraphCanvas canvas(painter);
  DrawFrame(canvas);
  if (m_showCurve) DrawCurve(canvas);
}

void MicrophonePreview::DrawFrame(CGraphCanvas& canvas) {
  constexpr int W = kPlotWidth, P = kPlotHeight;
  if (!(P > 100 && W > 400)) return;
  const QColor black(0, 0, 0);
  canvas.Rectangle(QRect(0, 0, kImageWidth, kImageHeight), CGraphPalette::Colour(CGraphPalette::kOutline),
                   m_palette.Brush(CGraphPalette::kBackground));
  canvas.SetPenColour(black);
  canvas.Line(kLeft, Y(kBottom), W + 46, Y(kBottom));
  canvas.Line(W + 40, Y(20), W + 42, Y(20));
  canvas.Line(W + 40, Y(21), W + 44, Y(21));
  canvas.Line(W + 40, Y(23), W + 44, Y(23));
  canvas.Line(W + 40, Y(24), W + 42, Y(24));

  const QFont& small = m_palette.SmallFont();
  auto label = [&](double f, int x, int v, int width, Align align) {
    canvas.Text(x, Y(v), QString::fromStdString(FormatAxisNumber(f, width)), align, small, black);
  };
  // Frequency labels: the decades' and the powers of ten first, then the others
  // where they touch none already drawn (8000 and 10000 would overlap).
  const QFontMetrics metrics(small, &m_image);
  std::vector<std::pair<int, int>> drawn;
  auto frequencyLabel = [&](double f) {
    const QString text = QString::fromStdString(FormatAxisNumber(f, 6));
    const int half = metrics.horizontalAdvance(text) / 2;
    const int left = X(f) - half - kLabelGap, right = X(f) + half + kLabelGap;
    // A label whose padded span overlaps any label already drawn is skipped, so the first one
    // drawn wins, which is why the loops below run in this order.
    for (const auto& [l, r] : drawn)
      if (left < r && l < right) return;
    drawn.emplace_back(left, right);
    canvas.Text(X(f), Y(8), text, Align::CentreBaseline, small, black);
  };
  // This labels 20, 200, 2000 and 20000 Hz; the next loop labels 100, 1000 and 10000 Hz.
  for (double decade = kLowest; decade <= kHighest; decade *= 10)
    frequencyLabel(decade);
  for (double power = kFirstPowerOfTen; power <= kHighest; power *= 10)
    frequencyLabel(power);
  for (double decade = kLowest; decade <= kHighest; decade *= 10) {
    canvas.SetPenColour(black);
    canvas.Line(X(decade), Y(22), X(decade), Y(16));
    // Multiples 2 to 10 of each decade get a short tick and a minor grid line; j=10 falls on the
    // next decade's position, so the overlap check refuses its label.
    for (int j = 2; j <= 10; ++j) {
      const double f = j * decade;
      if (f > kHighest) break;
      canvas.SetPenColour(black);
      canvas.Line(X(f), Y(22), X(f), Y(19));
      canvas.SetPenColour(CGraphPalette::Colour(CGraphPalette::kMinorGrid));
      canvas.Line(X(f), Y(23), X(f), Y(P + 22));
      if (j <= 5 || j == 7 || j == 10) frequencyLabel(f);
    }
  }
  canvas.SetPenColour(black);
  canvas.Line(kLeft, Y(22), kLeft, Y(P + 42));
  canvas.Line(28, Y(P + 36), 28, Y(P + 38));
  canvas.Line(29, Y(P + 36), 29, Y(P + 40));
  canvas.Line(31, Y(P + 36), 31, Y(P + 40));
  canvas.Line(32, Y(P + 36), 32, Y(P + 38));
  // Level ticks sit every 10 pixels from the axis at v=22, for k=0 to 25; every fifth tick is long
  // and gets a major grid line later instead of a minor one.
  for (int k = 0; k <= P / 10; ++k) {
    const int v = kBottom + 10 * k;
    canvas.SetPenColour(black);
    canvas.Line(29, Y(v), k % 5 == 0 ? 24 : 27, Y(v));
    if (k % 5 != 0) {
      canvas.SetPenColour(CGraphPalette::Colour(CGraphPalette::kMinorGrid));
      canvas.Line(31, Y(v), W + 30, Y(v));
    }
  }
  canvas.SetPenColour(CGraphPalette::Colour(CGraphPalette::kMajorGrid));
  for (double decade = 200; decade <= kHighest; decade *= 10)
    canvas.Line(X(decade), Y(23), X(decade), Y(P + 22));
  for (int k = 5; k <= P / 10; k += 5)
    canvas.Line(31, Y(kBottom + 10 * k), W + 30, Y(kBottom + 10 * k));

  // Each major row is 10 dB, giving labels -30, -20 up to +20 at k=0, 5 up to 25, that is 50
  // pixels per 10 dB.
  const double step = (kTopDb - kBottomDb) / kMajorRows;
  double value = kBottomDb;
  for (int k = 0; k <= 25; ++k) {
    const int v = kBottom + 10 * k;
    canvas.SetPenColour(black);
    if (k % 5 != 0) {
      canvas.Line(29, Y(v), 27, Y(v));
      continue;
    }
    canvas.Line(29, Y(v), 24, Y(v));
    label(CUtil::RoundToSignificant(value), 24, v - 4, 8, Align::RightBaseline);
    value += step;
  }
  canvas.Text(35, Y(293), QStringLiteral("dB"), Align::RightBaseline, small, black);
}

void MicrophonePreview::DrawCurve(CGraphCanvas& canvas) {
  // An invalid curve hides itself and emits the signal, which the dialog uses to clear its
  // selection.
  if (!CurveValid()) {
    m_showCurve = false;
    emit CurveRejected();
    return;
  }
  constexpr int W = kPlotWidth;
  const int32_t* rows = m_previewRows;
  canvas.SetPenColour(CGraphPalette::Colour(CGraphPalette::kCurve));
  // Two passes one pixel apart vertically draw the curve two pixels thick; row 0 sits on the axis
  // at v=22.
  canvas.MoveTo(29, Y(rows[0] + 22));
  for (int c = 1; c < W; ++c)
    canvas.LineTo(kLeft + c, Y(rows[c] + 22));
  canvas.LineTo(W + 31, Y(rows[W - 1] + 22));
  canvas.MoveTo(30, Y(rows[0] + 23));
  for (int c = 1; c <= W; ++c)
    canvas.LineTo(kLeft + c, Y(rows[c] + 23));
  // 782 equals kLeft + W + 2.
  canvas.LineTo(782, Y(rows[W] + 23));
}
