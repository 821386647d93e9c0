#pragma once

#include "tracer/anychart/AxisMapping.h"

#include <string>

// A saved axis calibration, so that charts of one layout (a maker's series of
// datasheets) are traced with the axes set once. JSON:
//   {"x-axis": {"scale": "log", "points": [{"x": 80.5, "y": 410, "value": 20}, ...]},
//    "y-axis": {"scale": "linear", "points": [...]}}
class AxisCalibrationFile {
 public:
  static std::string Format(const AxisCalibration& calibration);
  // False with `error` set (naming the file and what is wrong) when the text
  // is not such a calibration; `calibration` is then unchanged.
  static bool Parse(const std::string& text, const std::string& name, AxisCalibration& calibration, std::string& error);
  static bool Read(const std::string& path, AxisCalibration& calibration, std::string& error);
  // Replaces the file only once it is written whole.
  static bool Write(const std::string& path, const AxisCalibration& calibration, std::string& error);
};
