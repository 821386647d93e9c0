#include "tracer/anychart/ColourMatch.h"

#include <algorithm>
#include <cmath>

namespace {
// A pixel darker or more saturated than the curve's colour itself still
// belongs to it (overlapping strokes, scanner contrast), up to this share.
constexpr double kMaxCoverage = 1.6;
// Below this distance of the curve's colour from the background the two cannot
// be told apart by blending.
constexpr double kMinSpan = 16.0;

void Channels(std::uint32_t colour, double (&out)[3]) {
  out[0] = static_cast<double>((colour >> 16) & 0xFF);
  out[1] = static_cast<double>((colour >> 8) & 0xFF);
  out[2] = static_cast<double>(colour & 0xFF);
}
}  // namespace

ColourMatch::ColourMatch(std::uint32_t curve, std::uint32_t background, double tolerance)
    : m_curve(curve), m_tolerance(tolerance) {
  double target[3];
  Channels(curve, target);
  Channels(background, m_background);
  m_squaredSpan = 0.0;
  for (int k = 0; k < 3; ++k) {
    m_towardsCurve[k] = target[k] - m_background[k];
    m_squaredSpan += m_towardsCurve[k] * m_towardsCurve[k];
  }
  m_squaredSpan = std::max(m_squaredSpan, kMinSpan * kMinSpan);
}

ColourMatch::Share ColourMatch::Measure(std::uint32_t pixel) const {
  double channels[3];
  Channels(pixel, channels);
  double along = 0.0;
  for (int k = 0; k < 3; ++k)
    along += (channels[k] - m_background[k]) * m_towardsCurve[k];
  const double coverage = along / m_squaredSpan;
  double offSquared = 0.0;
  for (int k = 0; k < 3; ++k) {
    const double off = channels[k] - m_background[k] - coverage * m_towardsCurve[k];
    offSquared += off * off;
  }
  const Share share{coverage, std::sqrt(offSquared)};
  if (coverage < kMinCoverage || coverage > kMaxCoverage || share.m_offLine > m_tolerance)
    return {0.0, share.m_offLine};
  return {std::min(coverage, 1.0), share.m_offLine};
}
