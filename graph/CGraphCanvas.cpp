/*
 * Draws lines, filled rectangles and text onto a QPainter in whole device pixels. A stored pen
 * position lets LineTo continue from the last point; horizontal and vertical runs become one-pixel
 * fillRect spans, other slopes a batched Bresenham walk, each covering the start pixel but not the
 * end one. Text uses the painter's own font metrics and undoes extra vertical stretch from the
 * world transform.
 */
#include "graph/CGraphCanvas.h"

#include <QBrush>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QRect>
#include <QString>
#include <QTransform>

#include <array>
#include <cmath>
#include <cstdlib>

namespace {

// Diagonal passes points to drawPoints in batches of this size, so no heap buffer is needed.
constexpr std::size_t kPointBatch = 256;

}  // namespace

CGraphCanvas::CGraphCanvas(QPainter& painter) : m_painter(painter), m_colour(Qt::black) {}

void CGraphCanvas::MoveTo(int x, int y) { m_position = QPoint(x, y); }

void CGraphCanvas::LineTo(int x, int y) {
  const int x0 = m_position.x();
  const int y0 = m_position.y();
  // Example: from (10, 5), LineTo(13, 5) fills x 10..12 and LineTo(7, 5) fills x 8..10; a LineTo
  // to the current point draws nothing but still moves the pen.
  if (y == y0 && x != x0)
    Span(x > x0 ? x0 : x + 1, y, std::abs(x - x0), 1);
  else if (x == x0 && y != y0)
    Span(x, y > y0 ? y0 : y + 1, 1, std::abs(y - y0));
  else if (x != x0)
    Diagonal(x0, y0, x, y);
  m_position = QPoint(x, y);
}

void CGraphCanvas::Line(int x0, int y0, int x1, int y1) {
  MoveTo(x0, y0);
  LineTo(x1, y1);
}

void CGraphCanvas::Span(int x, int y, int width, int height) { m_painter.fillRect(x, y, width, height, m_colour); }

// Bresenham from the first point up to, not including, the last one.
void CGraphCanvas::Diagonal(int x0, int y0, int x1, int y1) {
  std::array<QPoint, kPointBatch> points;
  std::size_t count = 0;
  const int dx = std::abs(x1 - x0);
  const int dy = -std::abs(y1 - y0);
  const int sx = x0 < x1 ? 1 : -1;
  const int sy = y0 < y1 ? 1 : -1;
  // dy is negative, so error starts as dx - |dy|; each step moves in x, y or both by comparing
  // twice the error.
  int error = dx + dy;
  m_painter.setPen(QPen(m_colour, 1));
  while (x0 != x1 || y0 != y1) {
    points[count++] = QPoint(x0, y0);
    if (count == points.size()) {
      m_painter.drawPoints(points.data(), static_cast<int>(count));
      count = 0;
    }
    const int twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x0 += sx;
    }
    if (twice <= dx) {
      error += dx;
      y0 += sy;
    }
  }
  if (count > 0) m_painter.drawPoints(points.data(), static_cast<int>(count));
}

void CGraphCanvas::Rectangle(const QRect& rect, const QColor& outline, const QBrush& fill) {
  // An empty or inverted rectangle draws nothing; one two pixels or less across is outline colour
  // only.
  if (rect.width() <= 0 || rect.height() <= 0) return;
  m_painter.fillRect(rect, outline);
  if (rect.width() > 2 && rect.height() > 2) m_painter.fillRect(rect.adjusted(1, 1, -1, -1), fill);
}

int CGraphCanvas::TextWidth(const QString& text, const QFont& font) {
  m_painter.setFont(font);
  return m_painter.fontMetrics().horizontalAdvance(text);
}

void CGraphCanvas::Text(int x, int y, const QString& text, Align align, const QFont& font, const QColor& colour) {
  m_painter.setFont(font);
  m_painter.setPen(QPen(colour, 1));
  const QFontMetrics metrics = m_painter.fontMetrics();  // of the device drawn on
  // A page stretched more down than across keeps its letters' shape: they are
  // drawn squeezed back by the difference, from their baseline.
  const QTransform& transform = m_painter.worldTransform();
  // Example: m11 = 2 and m22 = 3 give 0.667, so glyphs come out scaled like the x axis; any other
  // transform leaves squeeze at 1.
  const double squeeze =
      transform.m22() > transform.m11() && transform.m11() > 0.0 ? transform.m11() / transform.m22() : 1.0;
  const int width = metrics.horizontalAdvance(text);
  int left = x;
  int baseline = y;
  switch (align) {
    case Align::CentreBaseline:
      left = x - width / 2;
      break;
    case Align::RightBaseline:
      left = x - width;
      break;
    case Align::LeftBaseline:
      break;
    case Align::CentreTop:
      left = x - width / 2;
      // The baseline moves down by the ascent as it will look after squeezing.
      baseline = y + static_cast<int>(std::lround(metrics.ascent() * squeeze));
      break;
    case Align::RightTop:
      left = x - width;
      baseline = y + static_cast<int>(std::lround(metrics.ascent() * squeeze));
      break;
  }
  if (squeeze == 1.0) {
    m_painter.drawText(QPoint(left, baseline), text);
    return;
  }
  // save and restore keep the translation and scale from affecting later drawing.
  m_painter.save();
  m_painter.translate(left, baseline);
  m_painter.scale(1.0, squeeze);
  m_painter.drawText(QPoint(0, 0), text);
  m_painter.restore();
}
