#pragma once
// Why a jig's recording gives no impedance: one code per reason, one text each.
#include <string>

#include "analysis/CAnalysisError.h"

enum class EImpedanceError {
  None,
  ResistorUnset,
  ResistorNotPositive,
  OutputSilent,
  DriverSilent,
  OutputClipped,
  DriverClipped,
  OutputNoSweep,  // with the analysis' own reason
  DriverNoSweep,
  Swapped,
  DriverReadsOutput,
  NoCurve,
  NoResonance,
  TwoResonances,
  MassTooSmall,
  BoxTooLarge,
  NoMemory,
};

class ImpedanceError {
 public:
  static const char* Text(EImpedanceError error);
  // The text, followed by the analysis' reason for the errors that carry one.
  static std::string Describe(EImpedanceError error, EAnalysisError detail);
};
