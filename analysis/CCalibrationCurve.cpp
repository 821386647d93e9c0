/*
 * Loads calibration points into two parallel vectors, log10 frequency and level, and answers each
 * level query by handing both to the shared interpolation routine.
 */
#include "analysis/CCalibrationCurve.h"

#include <cmath>

#include "common/CalibrationText.h"

bool CCalibrationCurve::Read(const char* path) {
  std::string text;
  if (!ReadCalibrationText(path, text)) return false;
  // Sized to the parser's maximum so it has room to write, then cut to the count it reports, so
  // both vectors stay equal in length.
  m_logFrequency.assign(calibration_text::kMaxPoints, 0.0);
  m_level.assign(calibration_text::kMaxPoints, 0.0);
  const int32_t count =
      ParseCalibrationPoints(text.c_str(), m_logFrequency.data(), m_level.data(), calibration_text::kMaxPoints);
  m_logFrequency.resize(static_cast<size_t>(count));
  m_level.resize(static_cast<size_t>(count));
  return true;
}

double CCalibrationCurve::LevelAt(double frequency) const {
  return InterpolateCalibrationLevel(std::log10(frequency), m_logFrequency.data(), m_level.data(),
                                     static_cast<int32_t>(m_level.size()));
}
