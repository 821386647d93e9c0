#pragma once
// The display frequency range: the two ends, the table of steps the up-down
// controls walk through, and the rules that keep the range valid.
#include <cstdint>
#include <string>

class CDisplayRange {
 public:
  static constexpr int32_t kStepCount = 25;
  static constexpr int32_t kLastStep = kStepCount - 1;
  static constexpr double kFreqSteps[kStepCount] = {2,    4,    6,    8,    10,    14,    20,   40,   60,
                                                    80,   100,  140,  200,  400,   600,   800,  1000, 1400,
                                                    2000, 4000, 6000, 8000, 10000, 14000, 20000};
  static constexpr double kDefaultFMin = 20.0;
  static constexpr double kDefaultFMax = 20000.0;

  double m_fMin = kDefaultFMin;
  double m_fMax = kDefaultFMax;

  // Index of the first step within 0.001 of f; the last index when none is.
  static int32_t StepPosition(double f);
  // Corrects both ends in place: 1 when nothing changed, 0 when something did.
  int32_t ValidateRange();
  // Text of a read-only range box: "20 Hz", "1.4 kHz".
  static std::string BoxText(double f);
};
