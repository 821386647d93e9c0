#pragma once
// The driver's small-signal parameters from its impedance curve: a least-squares
// fit of the lumped model (DriverModel, free air) over the whole curve, started
// from the three-point estimates, with the fit's residual; the coil a plain
// inductance, or with a semi-inductance when that fits the curve clearly better. From a second curve
// with a known mass added to the cone, or in a closed box of known volume, and
// the cone's area: the moving mass, the compliance, Vas, Bl and the efficiency.

#include "analysis/impedance/DriverModel.h"
#include "analysis/impedance/ImpedanceMeasurement.h"

struct ThieleSmall {
  DriverParameters m_driver;       // re, le, fs, qms, qes, perhaps l2 and r2 (no box)
  double m_residualPercent = 0.0;  // RMS of |Z_fit - Z| / |Z| over the curve
  bool m_reTyped = false;          // Re was given (an ohmmeter's reading), not fitted
};

struct DriverMechanics {
  double m_mmsKg = 0.0;
  double m_cmsMetresPerNewton = 0.0;
  double m_vasCubicMetres = 0.0;
  double m_blTeslaMetres = 0.0;
  double m_efficiency = 0.0;  // the reference efficiency, a fraction
};

class ImpedanceFit {
 public:
  // typedReOhm: a DC reading to hold Re at, or NaN to fit it.
  static EImpedanceError Fit(const ComplexCurve& impedance, double typedReOhm, ThieleSmall& out);
  // `loaded` measured with addedKg on the cone.
  static EImpedanceError FromAddedMass(const ThieleSmall& free, const ThieleSmall& loaded, double addedKg,
                                       double sdSquareMetres, DriverMechanics& out);
  // `boxed` measured sealed in a box of boxCubicMetres.
  static EImpedanceError FromClosedBox(const ThieleSmall& free, const ThieleSmall& boxed, double boxCubicMetres,
                                       double sdSquareMetres, DriverMechanics& out);
};
