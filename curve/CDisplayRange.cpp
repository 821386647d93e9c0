/*
 * Keeps the display range valid against the step table and formats range values for the read-only
 * boxes.
 */
#include "curve/CDisplayRange.h"

#include <cmath>
#include <cstdio>

namespace {
constexpr double kStepTolerance = 0.001;
constexpr double kMaxLow = 19.0, kMaxHigh = 20001.0;
constexpr double kMinLow = 1.9, kMinHigh = 2001.0;
constexpr double kDecadeSlack = 0.1;
constexpr int32_t kFirstUpperStep = 9;  // 80 Hz: the upper end never snaps below it
constexpr double kKilo = 1000.0;
}  // namespace

int32_t CDisplayRange::StepPosition(double f) {
  for (int32_t i = 0; i < kStepCount; ++i)
    if (std::fabs(kFreqSteps[i] - f) < kStepTolerance) return i;
  return kLastStep;
}

int32_t CDisplayRange::ValidateRange() {
  // An end that is out of bounds is reset to its default and the call returns at once, so the
  // other end is checked only on a later call.
  if (m_fMax < kMaxLow || m_fMax > kMaxHigh) {
    m_fMax = kDefaultFMax;
    return 0;
  }
  if (m_fMin < kMinLow || m_fMin > kMinHigh) {
    m_fMin = kDefaultFMin;
    return 0;
  }
  bool changed = false;
  bool onStep = false;
  for (double step : kFreqSteps)
    onStep = onStep || std::fabs(step - m_fMax) < kStepTolerance;
  if (!onStep) {
    double snapped = kDefaultFMax;
    // Snapping starts at 80 Hz: 150 becomes 200, 50 becomes 80, and a value above 20000 becomes
    // the default.
    for (int32_t i = kFirstUpperStep; i < kStepCount; ++i)
      if (kFreqSteps[i] >= m_fMax) {
        snapped = kFreqSteps[i];
        break;
      }
    m_fMax = snapped;
    changed = true;
  }
  // The low end may be at most a tenth of the high end, plus 0.1. With 200 Hz at the top, a low
  // end of 30 is lowered to 20.
  if (m_fMin <= m_fMax / 10 + kDecadeSlack) return changed ? 0 : 1;
  if (m_fMax / 10 >= 2)
    m_fMin = m_fMax / 10;
  else
    m_fMax = m_fMin * 10;
  return 0;
}

std::string CDisplayRange::BoxText(double f) {
  char text[64];
  if (f < kKilo)
    std::snprintf(text, sizeof text, "%g Hz", f);
  else
    std::snprintf(text, sizeof text, "%g kHz", f / kKilo);
  return text;
}
