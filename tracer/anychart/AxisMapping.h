#pragma once

#include <string>

// One point clicked on an axis: where it lies in the picture (pixels, x to the
// right, y downwards, fractions allowed) and the value the axis has there.
struct AxisPoint {
  double m_x = 0.0;
  double m_y = 0.0;
  double m_value = 0.0;
};

// Two points on each axis and how each axis is divided.
struct AxisCalibration {
  AxisPoint m_xAxis[2];
  AxisPoint m_yAxis[2];
  bool m_logX = true;
  bool m_logY = false;
};

// Maps picture pixels to chart values and back. The two axes' directions come
// from their point pairs, not from the picture's edges: lines of one frequency
// run parallel to the y axis and lines of one level parallel to the x axis, so a
// rotated, scaled or slightly skewed scan maps as exactly as a straight one.
class AxisMapping {
 public:
  struct Point {
    double m_x = 0.0;
    double m_y = 0.0;
  };

  // Empty when the calibration can be used, else why not, in one line.
  static std::string Problem(const AxisCalibration& calibration);

  // The calibration must have passed Problem.
  explicit AxisMapping(const AxisCalibration& calibration);

  const AxisCalibration& Calibration() const { return m_calibration; }

  // Position along each axis: 0 at its first point, 1 at its second.
  double XPosition(Point picture) const;
  double YPosition(Point picture) const;
  // The picture point at the given positions along both axes.
  Point PictureAt(double xPosition, double yPosition) const;

  double XValue(double xPosition) const { return FromScale(m_xScale, xPosition, m_calibration.m_logX); }
  double YValue(double yPosition) const { return FromScale(m_yScale, yPosition, m_calibration.m_logY); }
  double XPositionOf(double value) const { return ToScale(m_xScale, value, m_calibration.m_logX); }
  double YPositionOf(double value) const { return ToScale(m_yScale, value, m_calibration.m_logY); }

  // Pixels per unit of position along each axis.
  double XAxisLength() const;
  double YAxisLength() const;

 private:
  struct Scale {
    double m_first = 0.0;  // the first point's value, logarithm taken on a log axis
    double m_span = 0.0;   // from the first to the second point, alike
  };
  static Scale MakeScale(double first, double second, bool log);
  static double FromScale(const Scale& scale, double position, bool log);
  static double ToScale(const Scale& scale, double value, bool log);
  // Coordinates of a picture vector in the basis of the two axis directions.
  Point InAxisBasis(double dx, double dy) const;

  AxisCalibration m_calibration;
  Scale m_xScale;
  Scale m_yScale;
  Point m_xDirection;  // from the first x point to the second
  Point m_yDirection;
  double m_determinant = 0.0;
};
