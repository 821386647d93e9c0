/*
 * Edits the three parallel vectors of a TracedCurve. Nearest and Dragged index them directly,
 * while Erase and Redraw turn them into a map keyed by x, edit that and write it back in the
 * curve's own direction along x. Going through the map sorts the samples and merges any with equal
 * x, the later one winning.
 */
#include "tracer/anychart/CurveEdit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace CurveEdit {

namespace {
constexpr double kPi = 3.14159265358979323846;

// The curve's samples keyed by x, for edits that add and take out samples.
using Samples = std::map<double, std::pair<double, bool>>;

// A curve with fewer than two samples counts as rising.
bool Rising(const TracedCurve& curve) {
  return curve.m_xPosition.size() < 2 || curve.m_xPosition.back() >= curve.m_xPosition.front();
}

Samples ToSamples(const TracedCurve& curve) {
  Samples samples;
  for (std::size_t i = 0; i < curve.m_xPosition.size(); ++i)
    samples[curve.m_xPosition[i]] = {curve.m_yPosition[i], curve.m_filled[i]};
  return samples;
}

// Back in the curve's own direction along x.
void FromSamples(const Samples& samples, bool rising, TracedCurve& curve) {
  // Clears the curve first, so only the map's samples remain.
  curve = TracedCurve{};
  auto add = [&curve](const Samples::value_type& sample) {
    curve.m_xPosition.push_back(sample.first);
    curve.m_yPosition.push_back(sample.second.first);
    curve.m_filled.push_back(sample.second.second);
  };
  if (rising)
    std::for_each(samples.begin(), samples.end(), add);
  else
    std::for_each(samples.rbegin(), samples.rend(), add);
}
}  // namespace

long Nearest(const TracedCurve& curve, Point at, double xAxisLength, double yAxisLength, double reach) {
  long best = -1;
  // Starting from reach and accepting equal distances means a sample exactly at reach still counts
  // and ties go to the later sample; a negative reach finds nothing.
  double bestDistance = reach;
  for (std::size_t i = 0; i < curve.m_xPosition.size(); ++i) {
    const double distance =
        std::hypot((curve.m_xPosition[i] - at.m_x) * xAxisLength, (curve.m_yPosition[i] - at.m_y) * yAxisLength);
    if (distance <= bestDistance) {
      bestDistance = distance;
      best = static_cast<long>(i);
    }
  }
  return best;
}

TracedCurve Dragged(const TracedCurve& original, std::size_t index, double yPosition, double reach) {
  TracedCurve curve = original;
  if (index >= curve.m_xPosition.size()) return curve;
  const double shift = yPosition - original.m_yPosition[index];
  const double centre = original.m_xPosition[index];
  for (std::size_t i = 0; i < curve.m_xPosition.size(); ++i) {
    const double distance = std::abs(curve.m_xPosition[i] - centre);
    // Besides the dragged sample, only samples strictly inside reach move; a reach of zero or less
    // moves that one alone.
    if (i != index && !(reach > 0.0 && distance < reach)) continue;
    // A raised cosine: the whole shift at the point, none at the reach.
    const double weight = i == index ? 1.0 : 0.5 * (1.0 + std::cos(kPi * distance / reach));
    // Example: reach 0.1 and distance 0.025 give 0.5 * (1 + cos(pi / 4)), about 0.85 of the shift.
    curve.m_yPosition[i] += weight * shift;
    // A moved sample is now set by hand, so it is no longer marked filled.
    curve.m_filled[i] = false;
  }
  return curve;
}

void Erase(TracedCurve& curve, double fromX, double toX) {
  if (fromX > toX) std::swap(fromX, toX);
  const bool rising = Rising(curve);
  Samples samples = ToSamples(curve);
  // Both bounds inclusive: samples exactly at fromX and at toX are taken out.
  const auto first = samples.lower_bound(fromX);
  const auto last = samples.upper_bound(toX);
  if (first == last) return;
  // With no sample left beyond one side, the stretch is an end of the curve and is dropped.
  if (first == samples.begin() || last == samples.end()) {
    samples.erase(first, last);
  } else {
    const auto before = std::prev(first);
    const double x0 = before->first;
    const double y0 = before->second.first;
    const double x1 = last->first;
    const double y1 = last->second.first;
    // Example: samples at x 0 to 10 step 1, erasing 3 to 5 puts 3, 4 and 5 on the line from the
    // sample at 2 to the one at 6.
    for (auto it = first; it != last; ++it)
      it->second = {y0 + (it->first - x0) / (x1 - x0) * (y1 - y0), true};
  }
  FromSamples(samples, rising, curve);
}

void Redraw(TracedCurve& curve, const std::vector<Point>& stroke, double step) {
  if (stroke.size() < 2 || !(step > 0.0)) return;
  double low = stroke.front().m_x;
  double high = low;
  for (const Point& point : stroke) {
    low = std::min(low, point.m_x);
    high = std::max(high, point.m_x);
  }
  if (!(high > low)) return;
  const bool rising = Rising(curve);
  Samples samples = ToSamples(curve);
  // On the curve's own x spacing, so that drawn samples fall between found ones evenly.
  const double origin = curve.m_xPosition.empty() ? low : curve.m_xPosition.front();
  samples.erase(samples.lower_bound(low), samples.upper_bound(high));
  // Example: origin 0, step 0.01 and a stroke from x 0.034 to 0.071 give k from 4, samples at
  // 0.04, 0.05, 0.06 and 0.07.
  for (double k = std::ceil((low - origin) / step); origin + k * step <= high; k += 1.0) {
    const double x = origin + k * step;
    // The last segment drawn over x.
    for (std::size_t i = stroke.size() - 1; i > 0; --i) {
      const Point a = stroke[i - 1];
      const Point b = stroke[i];
      if (x < std::min(a.m_x, b.m_x) || x > std::max(a.m_x, b.m_x)) continue;
      const double share = b.m_x == a.m_x ? 1.0 : (x - a.m_x) / (b.m_x - a.m_x);
      samples[x] = {a.m_y + share * (b.m_y - a.m_y), false};
      break;
    }
  }
  FromSamples(samples, rising, curve);
}

}  // namespace CurveEdit
