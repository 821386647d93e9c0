// ParseCalibrationPoints on arbitrary text, as a file's contents arrive after reading.
#include <cstdint>
#include <string>

#include "common/CalibrationText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static double logFrequency[calibration_text::kMaxPoints];
  static double level[calibration_text::kMaxPoints];
  const std::string text(reinterpret_cast<const char*>(data), size);
  ParseCalibrationPoints(text.c_str(), logFrequency, level, calibration_text::kMaxPoints);
  return 0;
}
