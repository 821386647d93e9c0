#pragma once

#include <cstdint>

// How much of a pixel a curve of one colour covers. A pixel on an anti-aliased
// edge is a blend of the curve's colour and the chart's background: it lies on
// the line between the two, at a distance from the background that says how
// much of it the curve covers. A pixel off that line by more than the tolerance
// is another colour (a neighbouring curve, the grid, text) whatever its hue.
class ColourMatch {
 public:
  // Colours as 0xRRGGBB; tolerance in colour steps (0..255 a channel).
  ColourMatch(std::uint32_t curve, std::uint32_t background, double tolerance);

  // The curve's share of the pixel (0 when it is not the curve's at all), and
  // how far the pixel lies off the blend line.
  struct Share {
    double m_coverage = 0.0;
    double m_offLine = 0.0;
  };
  Share Measure(std::uint32_t pixel) const;

  std::uint32_t Curve() const { return m_curve; }

  // A pixel the curve covers at least this much counts as the curve's.
  static constexpr double kMinCoverage = 0.55;

 private:
  std::uint32_t m_curve;
  double m_background[3];
  double m_towardsCurve[3];  // curve minus background
  double m_squaredSpan;
  double m_tolerance;
};
