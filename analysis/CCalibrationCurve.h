#pragma once
// A microphone's calibration file as points, read with the program's own
// parser, and its correction at any exact frequency (linear in log frequency
// between points, the end levels beyond them).

#include <string>
#include <vector>

class CCalibrationCurve {
 public:
  // False when the file cannot be read as a calibration file.
  bool Read(const char* path);
  double LevelAt(double frequency) const;

 private:
  std::vector<double> m_logFrequency;
  std::vector<double> m_level;
};
