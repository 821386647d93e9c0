/*
 * Builds frequency lists in Hz: log-spaced grids with a set number of points per octave anchored
 * at 1000 Hz, or with a set count between two edges, or a list read from a text file with one
 * leading number a line. Out-of-range or inverted bounds give an empty grid.
 */
#include "tracer/anychart/FrequencyGrid.h"

#include "common/CClassicLocale.h"
#include "common/CUtil.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {
constexpr double kAnchorHz = 1000.0;
// Frequencies at the edges are kept when they miss by rounding only.
constexpr double kEdgeSlack = 1e-9;
}  // namespace

std::vector<double> FrequencyGrid::PointsPerOctave(int perOctave, double low, double high) {
  std::vector<double> grid;
  if (perOctave <= 0 || !(low > 0.0) || !(high >= low)) return grid;
  // Index k gives 1000 * 2^(k / perOctave); the slack keeps an edge frequency that rounding alone
  // pushes outside. Example: 3 per octave from 20 to 20000 Hz gives k from -16, about 24.8 Hz, to
  // 12, 16000 Hz.
  const long first = static_cast<long>(std::ceil(perOctave * std::log2(low / kAnchorHz) - kEdgeSlack));
  const long last = static_cast<long>(std::floor(perOctave * std::log2(high / kAnchorHz) + kEdgeSlack));
  for (long k = first; k <= last; ++k)
    grid.push_back(kAnchorHz * std::exp2(static_cast<double>(k) / perOctave));
  return grid;
}

std::vector<double> FrequencyGrid::FixedCount(int count, double low, double high) {
  std::vector<double> grid;
  if (count <= 0 || !(low > 0.0) || !(high >= low)) return grid;
  if (count == 1) return {low};
  const double ratio = std::log(high / low);
  for (int k = 0; k < count; ++k)
    grid.push_back(k + 1 == count ? high : low * std::exp(ratio * k / (count - 1)));
  return grid;
}

bool FrequencyGrid::FromFile(const std::string& path, std::vector<double>& grid, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read " + path + ": " + CUtil::ErrorText(errno);
    return false;
  }
  std::vector<double> read;
  std::string line;
  const CClassicLocale classic;
  while (std::getline(in, line)) {
    const char* text = line.c_str();
    char* end = nullptr;
    // Only a leading number counts; anything after it on the line is ignored.
    const double frequency = std::strtod(text, &end);
    if (end == text || !std::isfinite(frequency)) continue;  // a comment or a header
    // A value not above zero, or not above the one before it, fails the whole read, quoting the
    // line; `grid` changes only on success.
    if (!(frequency > 0.0) || (!read.empty() && frequency <= read.back())) {
      error = path + " is not a list of rising frequencies: " + line;
      return false;
    }
    read.push_back(frequency);
  }
  if (read.empty()) {
    error = path + " holds no frequency";
    return false;
  }
  grid = std::move(read);
  return true;
}
