/*
 * Turns two pixel points per axis into a mapping between picture pixels and axis values. Problem
 * rejects calibrations the mapping cannot use; the constructor stores each axis's direction vector
 * and a scale in which position 0 is the first point's value and 1 the second's, in log10 for
 * logarithmic axes. A picture point is split into x and y positions by solving it against the two
 * direction vectors, and PictureAt goes the other way. The constructor checks nothing itself;
 * AnyChartJob calls Problem before building one.
 */
#include "tracer/anychart/AxisMapping.h"

#include <cmath>

namespace {
// Axes closer to parallel than this (sine of the angle between them) cannot
// be told apart from one another.
constexpr double kMinAxisSine = 0.1;
// Two points must be at least this many pixels apart on each axis.
constexpr double kMinAxisPixels = 4.0;

double Length(double dx, double dy) { return std::hypot(dx, dy); }

std::string AxisProblem(const AxisPoint (&points)[2], bool log, const char* axis) {
  const std::string name = axis;
  for (const AxisPoint& point : points)
    if (!std::isfinite(point.m_x) || !std::isfinite(point.m_y) || !std::isfinite(point.m_value))
      return "the " + name + " axis has a point that is not a number";
  if (Length(points[1].m_x - points[0].m_x, points[1].m_y - points[0].m_y) < kMinAxisPixels)
    return "the two points of the " + name + " axis lie less than 4 pixels apart";
  // Equal values would make the scale's span 0, which ToScale divides by.
  if (points[0].m_value == points[1].m_value) return "the two points of the " + name + " axis have the same value";
  if (log && (points[0].m_value <= 0.0 || points[1].m_value <= 0.0))
    return "the " + name + " axis is logarithmic but a value is not above 0";
  return {};
}
}  // namespace

std::string AxisMapping::Problem(const AxisCalibration& calibration) {
  std::string problem = AxisProblem(calibration.m_xAxis, calibration.m_logX, "x");
  if (problem.empty()) problem = AxisProblem(calibration.m_yAxis, calibration.m_logY, "y");
  if (!problem.empty()) return problem;
  const double ux = calibration.m_xAxis[1].m_x - calibration.m_xAxis[0].m_x;
  const double uy = calibration.m_xAxis[1].m_y - calibration.m_xAxis[0].m_y;
  const double vx = calibration.m_yAxis[1].m_x - calibration.m_yAxis[0].m_x;
  const double vy = calibration.m_yAxis[1].m_y - calibration.m_yAxis[0].m_y;
  // The sine is the absolute cross product over the two lengths; 0.1 is about 5.7 degrees. With
  // lengths of at least 4 pixels it also keeps the determinant at 0.1 × 4 × 4 = 1.6 or more.
  const double sine = std::fabs(ux * vy - uy * vx) / (Length(ux, uy) * Length(vx, vy));
  if (sine < kMinAxisSine) return "the x and y axes run (nearly) the same way: their points cannot place a value";
  return {};
}

AxisMapping::AxisMapping(const AxisCalibration& calibration) : m_calibration(calibration) {
  const AxisPoint(&x)[2] = calibration.m_xAxis;
  const AxisPoint(&y)[2] = calibration.m_yAxis;
  m_xScale = MakeScale(x[0].m_value, x[1].m_value, calibration.m_logX);
  m_yScale = MakeScale(y[0].m_value, y[1].m_value, calibration.m_logY);
  m_xDirection = {x[1].m_x - x[0].m_x, x[1].m_y - x[0].m_y};
  m_yDirection = {y[1].m_x - y[0].m_x, y[1].m_y - y[0].m_y};
  m_determinant = m_xDirection.m_x * m_yDirection.m_y - m_xDirection.m_y * m_yDirection.m_x;
}

AxisMapping::Scale AxisMapping::MakeScale(double first, double second, bool log) {
  const double a = log ? std::log10(first) : first;
  const double b = log ? std::log10(second) : second;
  // For a log axis from 20 to 20000 this gives first 1.301 and span 3.
  return {a, b - a};
}

double AxisMapping::FromScale(const Scale& scale, double position, bool log) {
  const double value = scale.m_first + position * scale.m_span;
  // With that scale, position 0.5 gives 10^2.801, about 632 Hz, the geometric middle.
  return log ? std::pow(10.0, value) : value;
}

double AxisMapping::ToScale(const Scale& scale, double value, bool log) {
  return ((log ? std::log10(value) : value) - scale.m_first) / scale.m_span;
}

// Cramer's rule for d = a × xDirection + b × yDirection: a is the x position and b the y position
// of the offset d.
AxisMapping::Point AxisMapping::InAxisBasis(double dx, double dy) const {
  return {(dx * m_yDirection.m_y - dy * m_yDirection.m_x) / m_determinant,
          (m_xDirection.m_x * dy - m_xDirection.m_y * dx) / m_determinant};
}

double AxisMapping::XPosition(Point picture) const {
  const AxisPoint& origin = m_calibration.m_xAxis[0];
  // Only the part along the x direction counts, so every point on the line through the first x
  // point in the y direction has position 0.
  return InAxisBasis(picture.m_x - origin.m_x, picture.m_y - origin.m_y).m_x;
}

double AxisMapping::YPosition(Point picture) const {
  const AxisPoint& origin = m_calibration.m_yAxis[0];
  // Likewise, points on the line through the first y point in the x direction share y position 0.
  return InAxisBasis(picture.m_x - origin.m_x, picture.m_y - origin.m_y).m_y;
}

AxisMapping::Point AxisMapping::PictureAt(double xPosition, double yPosition) const {
  // Move from the first x point along the x axis, then along the y axis by
  // what separates the first y point's level line from it.
  const AxisPoint& xOrigin = m_calibration.m_xAxis[0];
  const AxisPoint& yOrigin = m_calibration.m_yAxis[0];
  // The first y point's own y position measured from the first x point; adding it moves yPosition
  // onto that origin.
  const double yOffset = InAxisBasis(yOrigin.m_x - xOrigin.m_x, yOrigin.m_y - xOrigin.m_y).m_y;
  const double t = yPosition + yOffset;
  return {xOrigin.m_x + xPosition * m_xDirection.m_x + t * m_yDirection.m_x,
          xOrigin.m_y + xPosition * m_xDirection.m_y + t * m_yDirection.m_y};
}

// Pixel distance between the two x points, at least 4 once Problem passes.
double AxisMapping::XAxisLength() const { return Length(m_xDirection.m_x, m_xDirection.m_y); }
double AxisMapping::YAxisLength() const { return Length(m_yDirection.m_x, m_yDirection.m_y); }
