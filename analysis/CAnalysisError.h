#pragma once
// Why a recording gives no response: one code per reason, one text each.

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
};
