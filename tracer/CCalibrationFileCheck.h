#pragma once

#include <string>

// Tells a calibration file the tracer wrote itself from any other one, such
// as a precise chart provided by a microphone's maker. Only a file recognised
// positively, line by line, as the tracer's own output counts as own: anything
// else, a file that cannot be read included, is foreign.
class CCalibrationFileCheck {
 public:
  static constexpr int kOwnFile = 0;
  static constexpr int kForeignFile = 1;

  virtual ~CCalibrationFileCheck() = default;

  // kOwnFile or kForeignFile.
  static int CheckOwnCalibrationFile(const char* path);
  // 0 at the end of the text; +L: a line exactly as the tracer writes it;
  // -L: any other line. L is the line's length with its line end.
  static int ClassifyCalibrationLine(const char* text);
};
