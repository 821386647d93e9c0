/*
 * Turns each analysis error code into its fixed message; Describe builds on Text and, only for a
 * clipped recording, adds how many samples reached full scale.
 */
#include "analysis/CAnalysisError.h"

const char* CAnalysisError::Text(EAnalysisError error) {
  switch (error) {
    case EAnalysisError::None:
      return "no error";
    case EAnalysisError::BadRange:
      return "the range is not one a sweep can cover (0 < start < end <= 24000 Hz)";
    case EAnalysisError::TooShort:
      return "the recording is too short to hold a sweep";
    case EAnalysisError::Silent:
      return "the recording is silent: there is no sweep in it";
    case EAnalysisError::Clipped:
      return "the recording is clipped: the sweep reached full scale, the response would be wrong";
    case EAnalysisError::NoSweep:
      return "no sweep of this range found in the recording (noise only, or a sweep of another range)";
    case EAnalysisError::StartsLate:
      return "the recording starts after the sweep has begun";
    case EAnalysisError::Truncated:
      return "the recording ends before the sweep does (truncated sweep)";
    case EAnalysisError::NoMemory:
      return "not enough memory for the analysis";
  }
  // Reached only for a value outside the listed codes, since each listed case returns.
  return "unknown error";
}

std::string CAnalysisError::Describe(EAnalysisError error, int32_t clippedSamples) {
  std::string text = Text(error);
  // Example: Clipped with 12 gives the clipped text followed by " (12 samples at full scale)"; any
  // other code ignores the count.
  if (error == EAnalysisError::Clipped) text += " (" + std::to_string(clippedSamples) + " samples at full scale)";
  return text;
}
