/*
 * Builds the chart's fonts by sizing a fixed-pitch face to a target cell height and character
 * width.
 */
#include "tracer/chart/CTraceChartStyle.h"

#include <QFontMetrics>
#include <QStringList>

namespace {
constexpr int kBoldWeight = 700;
constexpr int kFullStretch = 100;
}  // namespace

// Weight 100 maps to the regular cut.
QFont CTraceChartStyle::LabelFont() { return MakeFont(14, 6, 100); }

QFont CTraceChartStyle::TitleFont() { return MakeFont(16, 8, 100); }

QFont CTraceChartStyle::HintFont() { return MakeFont(19, 8, kBoldWeight); }

QFont CTraceChartStyle::MakeFont(int cellHeight, int averageWidth, int weight) {
  QFont font;
  font.setFamilies({QStringLiteral("Courier New"), QStringLiteral("Liberation Mono")});
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  // The face has a regular and a bold cut only: lighter weights are regular.
  font.setWeight(weight >= kBoldWeight ? QFont::Bold : QFont::Normal);
  // Raster output: crisp pixels, no smoothing.
  font.setStyleStrategy(QFont::NoAntialias);
  font.setPixelSize(cellHeight);
  const int height = QFontMetrics(font).height();
  // The pixel size is scaled by how far the measured height misses the target. Example: asked for
  // 14 and measured at 16, the size becomes round(14 x 14 / 16) = 12.
  if (height > 0) font.setPixelSize(qMax(1, qRound(static_cast<double>(cellHeight) * cellHeight / height)));
  const int advance = QFontMetrics(font).horizontalAdvance(QLatin1Char('0'));
  // Stretch is a percentage that makes '0' advance averageWidth pixels. Example: an advance of 8
  // for a wanted 6 gives 75.
  if (advance > 0) font.setStretch(qRound(static_cast<double>(kFullStretch) * averageWidth / advance));
  return font;
}
