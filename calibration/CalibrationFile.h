#pragma once
// A microphone's calibration file read and judged by the one rule the window
// and every command apply: a file is refused with one line that names it and
// says why, or accepted, perhaps with warnings that say what was assumed. A file
// is refused when it cannot be read, holds no point, goes on after a NUL byte,
// writes a frequency whose comma could be a decimal or a thousands separator,
// holds a level beyond +-100 dB, has every frequency below 20 Hz or above
// 20 kHz, every level 20 dB or more from 0 dB, or a point 20 dB or more from
// every point beside it. A frequency with thousands separators is read as such,
// with a warning.
#include "common/CalibrationText.h"

#include <string>
#include <vector>

class CalibrationFile {
 public:
  static constexpr double kMaxLevelDb = 100.0;
  static constexpr double kFarFromZeroDb = 20.0;
  static constexpr double kOutlierDb = 20.0;
  static constexpr double kLowestHz = 20.0;
  static constexpr double kHighestHz = 20000.0;

  // False, with Refusal() set, when the file is refused.
  bool Load(const std::string& path);

  const CCalibrationPoints& Points() const { return m_points; }
  const std::string& Refusal() const { return m_refusal; }
  const std::vector<std::string>& Warnings() const { return m_warnings; }

 private:
  bool Refuse(const std::string& why);
  bool CheckLevels();
  bool CheckFrequencies();
  bool CheckNeighbours();

  std::string m_path;
  CCalibrationPoints m_points;
  std::string m_refusal;
  std::vector<std::string> m_warnings;
};
