#include "graph/CGraphPalette.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>

namespace {

struct Rgb {
  int red, green, blue;
};

constexpr std::array<Rgb, CGraphPalette::kColourCount> kColours{{
    {255, 245, 220},
    {0, 0, 240},
    {100, 120, 250},
    {240, 60, 240},
    {255, 0, 0},
    {0, 240, 0},
    {255, 160, 240},
    {128, 128, 128},
    {255, 240, 0},
    {255, 255, 64},
    {100, 255, 120},
    {160, 60, 26},
    {255, 170, 100},
    {255, 64, 168},
    {255, 64, 64},
    {64, 255, 92},
    {232, 232, 232},
    {64, 64, 64},
}};

// "Courier New" where installed, else its metric twin.
const QStringList kFixedFaces{QStringLiteral("Courier New"), QStringLiteral("Liberation Mono")};

struct FixedFontSize {
  int cellHeight;    // pixels from the top of the ascent to the bottom of the descent
  int averageWidth;  // pixels per character
  QFont::Weight weight;
};

constexpr FixedFontSize kSmallFont{14, 6, QFont::Thin};
constexpr FixedFontSize kLargeFont{29, 8, QFont::Bold};
constexpr int kProbePixels = 100;
constexpr int kFullStretch = 100;

// A font is described by its cell height and its average character width, so the
// size and the horizontal stretch are derived from the face's own proportions.
QFont MakeFixedFont(const FixedFontSize& fontSize) {
  QFont font;
  font.setFamilies(kFixedFaces);
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  font.setWeight(fontSize.weight);
  font.setStyleStrategy(QFont::NoAntialias);
  font.setPixelSize(kProbePixels);
  const QFontMetricsF probe(font);
  const double emPerCell = kProbePixels / probe.height();
  const int pixelSize = std::max(1, static_cast<int>(std::lround(fontSize.cellHeight * emPerCell)));
  font.setPixelSize(pixelSize);
  const double naturalWidth = probe.averageCharWidth() * pixelSize / kProbePixels;
  if (naturalWidth > 0)
    font.setStretch(static_cast<int>(std::lround(kFullStretch * fontSize.averageWidth / naturalWidth)));
  return font;
}

QFont MakeCaptionFont() {
  QFont font = QGuiApplication::font();
  font.setStyleStrategy(QFont::NoAntialias);
  // In pixels, like the other fonts: a printed page, drawn scaled from the
  // screen layout, then shows the caption at the same place and size.
  font.setPixelSize(QFontInfo(font).pixelSize());
  return font;
}

}  // namespace

CGraphPalette::CGraphPalette()
    : m_smallFont(MakeFixedFont(kSmallFont)), m_captionFont(MakeCaptionFont()), m_largeFont(MakeFixedFont(kLargeFont)) {
  for (int i = 0; i < kColourCount; ++i) {
    m_pens[static_cast<std::size_t>(i)] = QPen(Colour(i), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    m_brushes[static_cast<std::size_t>(i)] = QBrush(Colour(i), Qt::SolidPattern);
  }
}

QColor CGraphPalette::Colour(int index) {
  if (index < 0 || index >= kColourCount) return QColor(Qt::black);
  const Rgb& c = kColours[static_cast<std::size_t>(index)];
  return QColor(c.red, c.green, c.blue);
}

const QPen& CGraphPalette::Pen(int index) const {
  return m_pens[static_cast<std::size_t>(std::clamp(index, 0, kColourCount - 1))];
}

const QBrush& CGraphPalette::Brush(int index) const {
  return m_brushes[static_cast<std::size_t>(std::clamp(index, 0, kColourCount - 1))];
}
