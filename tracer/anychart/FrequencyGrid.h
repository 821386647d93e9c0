#pragma once

#include <string>
#include <vector>

// The frequencies a traced curve is written at.
class FrequencyGrid {
 public:
  // The 1 kHz-anchored grid 1000 x 2^(k / perOctave) Hz within [low, high], so
  // that curves traced apart share their frequencies.
  static std::vector<double> PointsPerOctave(int perOctave, double low, double high);
  // count frequencies spaced evenly on a logarithmic scale from low to high.
  static std::vector<double> FixedCount(int count, double low, double high);
  // The frequencies of another response file: the first number of each line
  // that starts with one (comments and headers are skipped), rising. False
  // with `error` set when the file cannot be read or holds no rising frequency list.
  static bool FromFile(const std::string& path, std::vector<double>& grid, std::string& error);
};
