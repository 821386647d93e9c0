#pragma once
// What the pictures of a response and of its views share: the plot area of
// a picture, a logarithmic frequency axis over it with its grid and labels,
// and a value axis with its grid and labels.

#include <QRectF>

#include <functional>
#include <string>

class QColor;
class QPainter;

class CPlotFrame {
 public:
  static constexpr int kWidth = 1000;
  static constexpr int kHeight = 600;
  static constexpr int kLeft = 70;
  static constexpr int kRight = 70;
  static constexpr int kTop = 40;
  static constexpr int kBottom = 50;

  CPlotFrame(double fMin, double fMax);
  CPlotFrame(double fMin, double fMax, const QRectF& area) : m_fMin(fMin), m_fMax(fMax), m_area(area) {}

  const QRectF& Area() const { return m_area; }
  double X(double f) const;
  // The frequency grid lines and their labels under the area; the pen is
  // left at the grid's grey.
  void DrawFrequencyGrid(QPainter& p) const;
  // Lines every `step` from `top` down to `bottom` in the value's units, labelled on
  // the left in `colour` with `unit`; y(value) is the line's height.
  void DrawValueGrid(QPainter& p, double top, double bottom, double step, const char* unit, const QColor& colour,
                     const std::function<double(double)>& y) const;
  // The frame around the area.
  void DrawBox(QPainter& p) const;
  // The title above the area and the axis name below it, unclipped.
  void DrawTitles(QPainter& p, const std::string& title, const char* xName) const;

 private:
  double m_fMin, m_fMax;
  QRectF m_area;
};
