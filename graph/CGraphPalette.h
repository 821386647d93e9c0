#pragma once

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QPen>

#include <array>

// The drawing palette of Phonometrica: one colour per index for solid pens (width 1)
// and solid brushes, and the three fonts of the graph, the level meter, the
// microphone preview and the printed page.
class CGraphPalette {
 public:
  static constexpr int kColourCount = 18;

  // Indices with a fixed role.
  static constexpr int kBackground = 0;
  static constexpr int kCursor = 1;
  static constexpr int kCaption = 2;
  static constexpr int kMajorGrid = 3;
  static constexpr int kCurve = 4;
  static constexpr int kMinorGrid = 6;
  static constexpr int kOutline = 7;

  CGraphPalette();

  static QColor Colour(int index);
  const QPen& Pen(int index) const;
  const QBrush& Brush(int index) const;

  const QFont& SmallFont() const { return m_smallFont; }      // font 1
  const QFont& CaptionFont() const { return m_captionFont; }  // font 2
  const QFont& LargeFont() const { return m_largeFont; }      // font 3

 private:
  std::array<QPen, kColourCount> m_pens;
  std::array<QBrush, kColourCount> m_brushes;
  QFont m_smallFont;
  QFont m_captionFont;
  QFont m_largeFont;
};
