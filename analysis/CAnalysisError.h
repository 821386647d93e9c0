#pragma once
// Why a recording gives no response: one code per reason, one text each.
#include <cstdint>
#include <string>

enum class EAnalysisError {
  None,
  BadRange,
  TooShort,
  Silent,
  Clipped,
  NoSweep,
  StartsLate,
  Truncated,
  NoMemory,
};

class CAnalysisError {
 public:
  static const char* Text(EAnalysisError error);
  // The text, with the count of full-scale samples for a clipped recording.
  static std::string Describe(EAnalysisError error, int32_t clippedSamples);
};
