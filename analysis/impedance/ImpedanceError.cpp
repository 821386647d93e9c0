/*
 * Maps each error code to one fixed sentence; Describe appends the analysis' own reason to the two
 * codes whose text names only a channel.
 */
#include "analysis/impedance/ImpedanceError.h"

const char* ImpedanceError::Text(EImpedanceError error) {
  switch (error) {
    case EImpedanceError::None:
      return "no error";
    case EImpedanceError::ResistorUnset:
      return "the reference resistor's value is not set";
    case EImpedanceError::ResistorNotPositive:
      return "the reference resistor's value must be above zero ohms";
    case EImpedanceError::OutputSilent:
      return "the channel reading the output is silent: check its wire to the output";
    case EImpedanceError::DriverSilent:
      return "the channel reading the driver is silent: check its wires across the driver";
    case EImpedanceError::OutputClipped:
      return "the channel reading the output clips: lower the output level or the input gain";
    case EImpedanceError::DriverClipped:
      return "the channel reading the driver clips: lower the output level or the input gain";
    // These two name only the channel: Describe completes them with ": " and the analysis' reason,
    // so Text alone gives a fragment.
    case EImpedanceError::OutputNoSweep:
      return "the channel reading the output";
    case EImpedanceError::DriverNoSweep:
      return "the channel reading the driver";
    // ImpedanceMeasurement::Ratio returns this when the median size of the driver-to-output ratio
    // exceeds kSwappedRatio.
    case EImpedanceError::Swapped:
      return "the channels look swapped: the one given as the driver reads more than the output; choose the other "
             "channel for the driver";
    // Ratio returns this for any load but Open when the median distance of that ratio from 1 is
    // below kSameAsOutput.
    case EImpedanceError::DriverReadsOutput:
      return "the channel reading the driver reads the output itself: the driver is not connected, or both inputs "
             "are wired to the output";
    case EImpedanceError::NoCurve:
      return "the sweep covers too little of the band for an impedance curve";
    case EImpedanceError::NoResonance:
      return "the curve shows no resonance to fit the driver's parameters to";
    case EImpedanceError::TwoResonances:
      return "the curve has two resonances, as a driver in a vented box does: its parameters are measured in free "
             "air or in a closed box";
    // FromAddedMass returns this unless free fs over loaded fs exceeds 1.001.
    case EImpedanceError::MassTooSmall:
      return "the added mass did not lower the resonance: is it fixed to the cone?";
    case EImpedanceError::BoxTooLarge:
      // FromClosedBox returns this unless the boxed fs times Qes over the free one exceeds 1.001.
      return "the closed box did not raise the resonance: is the driver sealed in it?";
    case EImpedanceError::NoMemory:
      return "not enough memory for the analysis";
  }
  // Reached only for a value outside the listed enumerators, since every listed case returns.
  return "unknown error";
}

std::string ImpedanceError::Describe(EImpedanceError error, EAnalysisError detail) {
  std::string text = Text(error);
  // Every other code leaves detail unread.
  if (error == EImpedanceError::OutputNoSweep || error == EImpedanceError::DriverNoSweep)
    text += std::string(": ") + CAnalysisError::Text(detail);
  return text;
}
