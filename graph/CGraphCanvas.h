#pragma once

#include <QColor>
#include <QPoint>

class QBrush;
class QFont;
class QPainter;
class QRect;
class QString;

// Pen-position drawing on a QPainter in device pixels, with the conventions the
// graph's layout is written in: a line ends one pixel short of its end point (the
// next segment starts there), a rectangle's outline lies inside it, and text is
// placed by a reference point and an alignment.
class CGraphCanvas {
 public:
  enum class Align { CentreBaseline, RightBaseline, LeftBaseline, CentreTop, RightTop };

  explicit CGraphCanvas(QPainter& painter);

  void SetPenColour(const QColor& colour) { m_colour = colour; }
  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  void Line(int x0, int y0, int x1, int y1);
  void Rectangle(const QRect& rect, const QColor& outline, const QBrush& fill);
  void Text(int x, int y, const QString& text, Align align, const QFont& font, const QColor& colour);
  // The width Text would give text in font on this device.
  int TextWidth(const QString& text, const QFont& font);

 private:
  void Span(int x, int y, int width, int height);
  void Diagonal(int x0, int y0, int x1, int y1);

  QPainter& m_painter;
  QColor m_colour;
  QPoint m_position;
};
