/*
 * Finds curves on a chart picture column by column. The constructor takes the background as the
 * mean colour of the most populated colour-histogram bin. Trace lays columns one pixel apart along
 * the x axis across the whole picture, and CollectRuns walks each column along the y axis
 * direction, grouping the pixels each curve colour owns into runs. DropStraightLines then removes
 * runs that form a level line crossing other runs, and Follow grows each curve outward from a seed
 * stretch, filling hidden columns by straight-line interpolation. Run bounds are pixels along the
 * y axis from the column's point at y position 0, so dividing by YAxisLength gives y positions.
 * The picture and mapping are held by reference and must outlive the tracer.
 */
#include "tracer/anychart/ColourCurveTracer.h"

#include "tracer/anychart/ColourMatch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>

namespace {
// A run through more than this share of a column is a line across the chart
// (frame, grid, tick), not the curve.
constexpr double kMaxRunShare = 0.5;
// A level line found in this share of the columns, beside another run in most
// of them, is a straight line of the curve's colour (frame, grid).
constexpr double kStraightLineShare = 0.4;
// Share of a level line's columns that must also hold another run for the line to be dropped.
constexpr double kStraightLineCompanions = 0.5;
constexpr double kStraightLineReach = 2.0;  // pixels either side of such a line
// Following the curve from column to column: how far a run may lie from where
// the curve is expected, in pixels, and how that grows across hidden columns.
constexpr double kFollowReach = 3.0;
// Reach grows by 0.35 pixels for each hidden column past the first and by 1 pixel per pixel of
// slope per column. The slope comes from the last six found columns. A gap longer than 30% of the
// columns, or 40 columns when that is more, ends the follow.
constexpr double kReachPerHiddenColumn = 0.35;
constexpr double kReachPerSlope = 1.0;
constexpr int kSlopeHistory = 6;
constexpr double kMaxHiddenShare = 0.3;
constexpr int kMinHiddenLimit = 40;
// Colour histogram: 5 bits a channel.
constexpr int kHistogramBits = 5;
constexpr int kGreyChroma = 40;       // channels closer than this make a grey
constexpr double kSameColour = 60.0;  // dominant colours closer than this are one

// Keeps the top 5 bits of each channel and packs them as r, g, b into a 15-bit index, 0..32767, so
// each bin spans 8 steps of every channel.
int Bin(std::uint32_t pixel) {
  constexpr int shift = 8 - kHistogramBits;
  const int r = static_cast<int>((pixel >> 16) & 0xFF) >> shift;
  const int g = static_cast<int>((pixel >> 8) & 0xFF) >> shift;
  const int b = static_cast<int>(pixel & 0xFF) >> shift;
  return (r << (2 * kHistogramBits)) | (g << kHistogramBits) | b;
}

// Pixel count and per-channel sums of one bin; Mean packs the rounded channel averages back as
// 0xRRGGBB and needs m_count above zero.
struct ColourSum {
  long m_count = 0;
  double m_sum[3] = {};
  std::uint32_t Mean() const {
    std::uint32_t colour = 0;
    for (double channel : m_sum)
      colour = (colour << 8) | static_cast<std::uint32_t>(std::lround(channel / static_cast<double>(m_count)));
    return colour;
  }
};

// One bin per 15-bit index, 32768 in all; bits above the low 24 of a pixel are ignored.
std::vector<ColourSum> Histogram(const CTraceBitmap& picture) {
  std::vector<ColourSum> bins(std::size_t{1} << (3 * kHistogramBits));
  for (std::uint32_t pixel : picture.m_pixels) {
    ColourSum& bin = bins[static_cast<std::size_t>(Bin(pixel))];
    ++bin.m_count;
    bin.m_sum[0] += (pixel >> 16) & 0xFF;
    bin.m_sum[1] += (pixel >> 8) & 0xFF;
    bin.m_sum[2] += pixel & 0xFF;
  }
  return bins;
}

// Euclidean distance in RGB, from 0 up to about 441.7 between black and white.
double Distance(std::uint32_t a, std::uint32_t b) {
  double sum = 0.0;
  for (int shift : {16, 8, 0}) {
    const double d = static_cast<double>((a >> shift) & 0xFF) - static_cast<double>((b >> shift) & 0xFF);
    sum += d * d;
  }
  return std::sqrt(sum);
}

// A colour whose channels spread by less than 40 steps counts as grey, e.g. (200, 180, 170) with
// spread 30.
bool IsGrey(std::uint32_t colour) {
  const int r = static_cast<int>((colour >> 16) & 0xFF);
  const int g = static_cast<int>((colour >> 8) & 0xFF);
  const int b = static_cast<int>(colour & 0xFF);
  return std::max({r, g, b}) - std::min({r, g, b}) < kGreyChroma;
}

// Distance from a point to a run along the column; 0 inside it.
double Gap(double at, double from, double to) { return std::max({0.0, from - at, at - to}); }
}  // namespace

int TracedCurve::FilledCount() const { return static_cast<int>(std::count(m_filled.begin(), m_filled.end(), true)); }

ColourCurveTracer::ColourCurveTracer(const CTraceBitmap& picture, const AxisMapping& mapping)
    : m_picture(picture), m_mapping(mapping) {
  m_background = FindBackground();
}

std::uint32_t ColourCurveTracer::FindBackground() const {
  // An empty picture gives white, the member's default.
  if (m_picture.m_pixels.empty()) return 0xFFFFFF;
  const std::vector<ColourSum> bins = Histogram(m_picture);
  // Ties go to the lowest bin index, since max_element keeps the first maximum; with pixels
  // present the chosen bin is non-empty, so Mean never divides by zero.
  const auto most = std::max_element(bins.begin(), bins.end(),
                                     [](const ColourSum& a, const ColourSum& b) { return a.m_count < b.m_count; });
  return most->Mean();
}

std::vector<std::uint32_t> ColourCurveTracer::DominantColours(int count) const {
  std::vector<ColourSum> bins = Histogram(m_picture);
  // Most populated bins first. The loop stops at the first empty bin, which also keeps Mean from
  // dividing by zero, and at `count` colours, so a count of zero or less gives none.
  std::sort(bins.begin(), bins.end(), [](const ColourSum& a, const ColourSum& b) { return a.m_count > b.m_count; });
  std::vector<std::uint32_t> colours;
  for (const ColourSum& bin : bins) {
    if (bin.m_count == 0 || static_cast<int>(colours.size()) >= count) break;
    const std::uint32_t colour = bin.Mean();
    // Shades that fall in several bins yield a single entry, the most common one, because any bin
    // mean within 60 of a colour already kept is skipped.
    if (IsGrey(colour) || Distance(colour, m_background) < kSameColour) continue;
    if (std::any_of(colours.begin(), colours.end(), [&](std::uint32_t c) { return Distance(c, colour) < kSameColour; }))
      continue;
    colours.push_back(colour);
  }
  return colours;
}

std::uint32_t ColourCurveTracer::PixelAt(double x, double y) const {
  // Flooring sends fractional coordinates to the pixel holding them. Picture rows count downwards
  // while the bitmap stores the bottom row first, hence the flip, and points outside read as
  // background so they never join a run.
  const int column = static_cast<int>(std::floor(x));
  const int row = static_cast<int>(std::floor(y));
  if (column < 0 || row < 0 || column >= m_picture.m_width || row >= m_picture.m_height) return m_background;
  return m_picture.Pixel(column, m_picture.m_height - 1 - row);
}

// The x positions the picture covers, one column a pixel along the x axis.
void ColourCurveTracer::ColumnRange(double& first, double& last) const {
  // Extreme doubles as start values, so the first corner sets both ends.
  first = std::numeric_limits<double>::max();
  last = std::numeric_limits<double>::lowest();
  const double w = m_picture.m_width;
  const double h = m_picture.m_height;
  for (const AxisMapping::Point corner : {AxisMapping::Point{0, 0}, {w, 0}, {0, h}, {w, h}}) {
    const double position = m_mapping.XPosition(corner);
    first = std::min(first, position);
    last = std::max(last, position);
  }
}

std::vector<TracedCurve> ColourCurveTracer::Trace(const std::vector<CurveColour>& colours) const {
  std::vector<TracedCurve> curves(colours.size());
  // Unusable input returns one empty curve per colour, keeping the result aligned with `colours`;
  // pixels are read only when 32 bits wide and exactly width times height in number.
  if (colours.empty() || m_picture.m_bitsPerPixel != 32 || m_picture.m_width <= 0 || m_picture.m_height <= 0 ||
      m_picture.m_pixels.size() !=
          static_cast<std::size_t>(m_picture.m_width) * static_cast<std::size_t>(m_picture.m_height))
    return curves;
  double first = 0.0;
  double last = 0.0;
  ColumnRange(first, last);
  // One pixel along the x axis in position units, e.g. 0.002 for an x axis 500 pixels long.
  const double step = 1.0 / m_mapping.XAxisLength();
  // Columns at whole pixels from the first x point, so that a straight chart
  // samples its pixels' centres.
  const double start = std::floor(first / step) * step;
  const int count = static_cast<int>(std::ceil((last - start) / step)) + 1;
  // All colours are collected in one pass, so each pixel is owned by at most one curve.
  auto runs = CollectRuns(colours, start, count);
  for (std::size_t k = 0; k < colours.size(); ++k) {
    DropStraightLines(runs[k]);
    curves[k] = Follow(runs[k], start);
  }
  return curves;
}

// Returns runs[colour][column]; column i lies at x position first + i * step, and its runs are
// measured in t, pixels along the y axis direction from the column's point at y position 0.
std::vector<std::vector<ColourCurveTracer::Column>> ColourCurveTracer::CollectRuns(
    const std::vector<CurveColour>& colours, double first, int count) const {
  std::vector<ColourMatch> matches;
  for (const CurveColour& colour : colours)
    matches.emplace_back(colour.m_colour, m_background, colour.m_tolerance);
  std::vector<std::vector<Column>> runs(colours.size(), std::vector<Column>(static_cast<std::size_t>(count)));

  const double yLength = m_mapping.YAxisLength();
  const AxisMapping::Point origin = m_mapping.PictureAt(0.0, 0.0);
  const AxisMapping::Point up = m_mapping.PictureAt(0.0, 1.0);
  const double ux = (up.m_x - origin.m_x) / yLength;  // one pixel along the y axis
  const double uy = (up.m_y - origin.m_y) / yLength;
  const double w = m_picture.m_width;
  const double h = m_picture.m_height;
  const double step = 1.0 / m_mapping.XAxisLength();

  struct Open {
    double m_from = 0.0, m_to = 0.0, m_weighted = 0.0, m_weight = 0.0;
    bool m_open = false;
  };
  std::vector<Open> open(colours.size());
  for (int i = 0; i < count; ++i) {
    const AxisMapping::Point base = m_mapping.PictureAt(first + i * step, 0.0);
    // The stretch of the column inside the picture: t along the y axis.
    double tMin = std::numeric_limits<double>::lowest();
    double tMax = std::numeric_limits<double>::max();
    // Narrows [tMin, tMax] to the t where 0 <= p + t * d <= size; a direction parallel to that
    // edge keeps the range when p is inside and empties it when outside.
    auto clip = [&](double p, double d, double size) {
      if (std::fabs(d) < 1e-12) {
        if (p < 0 || p >= size) tMin = 1.0, tMax = 0.0;
        return;
      }
      const double a = (0.0 - p) / d;
      const double b = (size - p) / d;
      tMin = std::max(tMin, std::min(a, b));
      tMax = std::min(tMax, std::max(a, b));
    };
    clip(base.m_x, ux, w);
    clip(base.m_y, uy, h);
    // Also skips a column that only touches the picture at one point.
    if (!(tMax > tMin)) continue;
    // Samples at pixel centres k + 0.5 along the column's steeper direction,
    // in rising t.
    const bool alongY = std::fabs(uy) >= std::fabs(ux);
    const double p0 = alongY ? base.m_y : base.m_x;
    const double d0 = alongY ? uy : ux;
    const double ends[2] = {p0 + tMin * d0, p0 + tMax * d0};
    // Whole k with k + 0.5 inside the stretch: ends 10.2 and 55.9 give k 10 to 55, 46 samples one
    // pixel apart along that direction.
    const long kLow = static_cast<long>(std::ceil(std::min(ends[0], ends[1]) - 0.5));
    const long kHigh = static_cast<long>(std::floor(std::max(ends[0], ends[1]) - 0.5));
    // The column's length inside the picture in pixels, against which kMaxRunShare judges a run.
    const double span = tMax - tMin;
    for (auto& o : open)
      o = Open{};
    // Ends colour k's open run in column i: a run over half the column marks the column as crossed
    // by a line and is not kept; any other is kept, centred at its coverage-weighted mean t.
    // m_weight is above zero, as only positive coverage is added.
    auto close = [&](std::size_t k) {
      Open& o = open[k];
      if (!o.m_open) return;
      o.m_open = false;
      Column& column = runs[k][static_cast<std::size_t>(i)];
      if (o.m_to - o.m_from > kMaxRunShare * span)
        column.m_line = true;
      else
        column.m_runs.push_back({o.m_from, o.m_to, o.m_weighted / o.m_weight});
    };
    for (long n = 0; n <= kHigh - kLow; ++n) {
      // Counting down when d0 is negative keeps t rising, so a run's m_from never exceeds its
      // m_to.
      const long centre = d0 > 0 ? kLow + n : kHigh - n;
      const double t = (static_cast<double>(centre) + 0.5 - p0) / d0;
      const std::uint32_t pixel = PixelAt(base.m_x + t * ux, base.m_y + t * uy);
      // The pixel goes to the curve it blends towards most cleanly; the
      // background, most of any chart, belongs to none.
      std::size_t owner = colours.size();
      double bestOff = std::numeric_limits<double>::max();
      double coverage = 0.0;
      // A pixel exactly equal to the background is not measured; a tie in offLine keeps the
      // earlier colour.
      for (std::size_t k = 0; k < matches.size() && pixel != m_background; ++k) {
        const ColourMatch::Share share = matches[k].Measure(pixel);
        if (share.m_coverage > 0.0 && share.m_offLine < bestOff) {
          owner = k;
          bestOff = share.m_offLine;
          coverage = share.m_coverage;
        }
      }
      // Every colour but the owner closes its run, so a run is an unbroken sequence of samples
      // owned by one colour; a pixel owned by nobody closes them all.
      for (std::size_t k = 0; k < colours.size(); ++k) {
        if (k != owner) {
          close(k);
          continue;
        }
        Open& o = open[k];
        if (!o.m_open) o = Open{t, t, 0.0, 0.0, true};
        o.m_to = t;
        o.m_weighted += coverage * t;
        o.m_weight += coverage;
      }
    }
    for (std::size_t k = 0; k < colours.size(); ++k)
      close(k);
  }
  return runs;
}

void ColourCurveTracer::DropStraightLines(std::vector<Column>& columns) {
  std::map<long, int> rows;  // whole-pixel run centre: columns that have a run there
  int withRuns = 0;
  for (const Column& column : columns) {
    if (!column.m_runs.empty()) ++withRuns;
    for (const Run& run : column.m_runs)
      ++rows[std::lround(run.m_centre)];
  }
  if (withRuns == 0) return;
  for (const auto& [row, hits] : rows) {
    // Counting the two neighbouring rows too lets a line whose centres straddle a rounding
    // boundary still reach the threshold; neighbours are read only when present, so the map is not
    // grown while iterated.
    const int near = hits + (rows.count(row - 1) ? rows[row - 1] : 0) + (rows.count(row + 1) ? rows[row + 1] : 0);
    if (near < kStraightLineShare * withRuns) continue;
    int on = 0;
    int accompanied = 0;
    const double lineRow = static_cast<double>(row);  // a lambda may not capture a structured binding here
    auto isOn = [&](const Run& run) { return std::fabs(run.m_centre - lineRow) <= kStraightLineReach; };
    for (const Column& column : columns) {
      const auto onLine = std::count_if(column.m_runs.begin(), column.m_runs.end(), isOn);
      if (onLine == 0) continue;
      ++on;
      if (static_cast<std::size_t>(onLine) < column.m_runs.size()) ++accompanied;
    }
    // A line alone in most of its columns is the curve itself, lying flat.
    if (accompanied < kStraightLineCompanions * on) continue;
    // Example: of 1000 columns with runs, a line near t 120 seen in 500 is a candidate (500 >=
    // 400); if 400 of those also hold another run (400 >= 250), every run within 2 pixels of 120
    // leaves every column.
    for (Column& column : columns)
      column.m_runs.erase(std::remove_if(column.m_runs.begin(), column.m_runs.end(), isOn), column.m_runs.end());
  }
}

TracedCurve ColourCurveTracer::Follow(const std::vector<Column>& columns, double first) const {
  TracedCurve curve;
  const int count = static_cast<int>(columns.size());
  // The seed: the middle of the longest stretch of columns with one run each,
  // every run touching the next.
  int bestStart = -1;
  int bestLength = 0;
  auto runsOf = [&columns](int i) -> const std::vector<Run>& { return columns[static_cast<std::size_t>(i)].m_runs; };
  // A tie in length keeps the earlier stretch. Neighbouring runs touch when the larger start minus
  // the smaller end is at most kFollowReach, which is negative when they overlap.
  for (int i = 0; i < count;) {
    if (runsOf(i).size() != 1) {
      ++i;
      continue;
    }
    int j = i;
    while (j + 1 < count && runsOf(j + 1).size() == 1) {
      const Run& a = runsOf(j)[0];
      const Run& b = runsOf(j + 1)[0];
      if (std::max(a.m_from, b.m_from) - std::min(a.m_to, b.m_to) > kFollowReach) break;
      ++j;
    }
    if (j - i + 1 > bestLength) {
      bestLength = j - i + 1;
      bestStart = i;
    }
    i = j + 1;
  }
  // No column holds exactly one run, so the curve stays empty.
  if (bestStart < 0) return curve;

  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<double> centre(static_cast<std::size_t>(count), nan);
  // The seed's centre is the first found value; columns still NaN are those not found yet.
  const int seed = bestStart + bestLength / 2;
  centre[static_cast<std::size_t>(seed)] = runsOf(seed)[0].m_centre;
  // Example: 1000 columns allow 300 hidden in a row; up to 133 columns the floor of 40 applies.
  const int maxHidden = std::max(kMinHiddenLimit, static_cast<int>(kMaxHiddenShare * count));
  // The outermost lines of the curve's colour are the chart's frame: the
  // curve ends there, whatever lies beyond (tick labels, titles).
  int frameLeft = 0;
  int frameRight = count - 1;
  // Scanning inward from each edge takes the outermost line column on each side of the seed;
  // columns beyond it are never visited, the frame column itself still is.
  for (int i = 0; i < seed; ++i)
    if (columns[static_cast<std::size_t>(i)].m_line) {
      frameLeft = i;
      break;
    }
  for (int i = count - 1; i > seed; --i)
    if (columns[static_cast<std::size_t>(i)].m_line) {
      frameRight = i;
      break;
    }
  for (int direction : {1, -1}) {
    // Each direction restarts at the seed; the history holds up to the last six found columns,
    // oldest first.
    std::vector<int> history{seed};
    for (int i = seed + direction; i >= frameLeft && i <= frameRight; i += direction) {
      const int last = history.back();
      const int hidden = std::abs(i - last);
      if (hidden > maxHidden) break;
      const int back = history.front();
      const double slope =
          back == last
              ? 0.0
              : (centre[static_cast<std::size_t>(last)] - centre[static_cast<std::size_t>(back)]) / (last - back);
      const double expected = centre[static_cast<std::size_t>(last)] + slope * (i - last);
      // Example: slope 0.5 pixels per column, five columns after the last find, gives 3 + 0.35 * 4
      // + 0.5 = 4.9 pixels.
      const double reach = kFollowReach + kReachPerHiddenColumn * (hidden - 1) + kReachPerSlope * std::fabs(slope);
      const Run* best = nullptr;
      double bestGap = reach;
      for (const Run& run : runsOf(i)) {
        const double gap = Gap(expected, run.m_from, run.m_to);
        // A run containing the expected point has gap 0; with equal gaps the later run wins.
        if (gap <= bestGap) {
          bestGap = gap;
          best = &run;
        }
      }
      // A column with no close run stays NaN, and the next column counts its distance from the
      // same last find, so the reach widens.
      if (best == nullptr) continue;
      centre[static_cast<std::size_t>(i)] = best->m_centre;
      history.push_back(i);
      if (static_cast<int>(history.size()) > kSlopeHistory) history.erase(history.begin());
    }
  }

  // The seed is found, so both scans stop inside the vector, at the outermost found columns.
  int a = 0;
  while (std::isnan(centre[static_cast<std::size_t>(a)]))
    ++a;
  int b = count - 1;
  while (std::isnan(centre[static_cast<std::size_t>(b)]))
    --b;
  const double step = 1.0 / m_mapping.XAxisLength();
  const double yLength = m_mapping.YAxisLength();
  int previous = a;
  for (int i = a; i <= b; ++i) {
    double t = centre[static_cast<std::size_t>(i)];
    const bool filled = std::isnan(t);
    if (filled) {
      int next = i + 1;
      // Stops at or before b, which is found; with `previous` the last found column before i, each
      // hidden column lies on the line between its found neighbours.
      while (std::isnan(centre[static_cast<std::size_t>(next)]))
        ++next;
      const double t0 = centre[static_cast<std::size_t>(previous)];
      const double t1 = centre[static_cast<std::size_t>(next)];
      t = t0 + (t1 - t0) * (i - previous) / static_cast<double>(next - previous);
    } else {
      previous = i;
    }
    curve.m_xPosition.push_back(first + i * step);
    // t is pixels along the y axis from y position 0, so dividing by YAxisLength turns it into a y
    // position.
    curve.m_yPosition.push_back(t / yLength);
    curve.m_filled.push_back(filled);
  }
  return curve;
}
