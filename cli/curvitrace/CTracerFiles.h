#pragma once

#include <string>

struct CTracerArguments;
class QSize;

// The checks curvitrace-cli makes before any work: the input is a readable file,
// the outputs can be written and none of them is the input or another output, the
// calibration file is written under exactly the name given, a box lies within the
// picture. Each false comes with a one-line message naming the file or value and why.
class CTracerFiles {
 public:
  static constexpr const char* kCalibrationExtension = ".txt";
  static constexpr double kBoxTolerance = 4.0;  // pixels a box may reach past the picture

  static bool CheckFiles(const CTracerArguments& arguments, bool calibrationOutput, std::string& message);
  static bool CheckBox(const CTracerArguments& arguments, const QSize& picture, std::string& message);
};
