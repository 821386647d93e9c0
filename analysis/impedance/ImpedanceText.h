#pragma once
// The impedance and the driver's parameters as text:
//   ZMA   "frequency ohm degrees" lines, the format crossover and box programs read
//   CSV   frequency_hz,ohm,phase_deg
//   JSON  the parameters: re_ohm, fs_hz, qms, qes, qts, le_mh (l2_mh, r2_ohm with a semi-inductance), residual_percent,
//         and with a second measurement vas_l, mms_g, cms_mm_per_n, bl_tm, efficiency_percent
//   the parameters as lines for a person.

#include <cstdio>

#include "analysis/impedance/ImpedanceFit.h"

class ImpedanceText {
 public:
  // False on a write error.
  static bool WriteZma(FILE* stream, const ComplexCurve& impedance);
  static bool WriteCsv(FILE* stream, const ComplexCurve& impedance);
  // mechanics: nullptr without a second measurement.
  static bool WriteJson(FILE* stream, const ThieleSmall& ts, const DriverMechanics* mechanics);
  static bool WriteSummary(FILE* stream, const ThieleSmall& ts, const DriverMechanics* mechanics);
};
