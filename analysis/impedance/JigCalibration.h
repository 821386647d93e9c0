#pragma once
// The jig's own errors, measured once and kept in a small text file:
//   open     the driver's clips left open: the driver input then reads the
//            output through nothing, so the ratio is the inputs' gain mismatch
//   short    the clips shorted together: what is left is the leads' impedance
//   resistor a known resistor in the driver's place: the gain mismatch again,
//            for a jig that cannot be left open (replaces an open)
// and the reference resistor's value. Applied to a measured ratio, the gain
// is divided out and the leads' impedance subtracted. Missing parts apply as
// nothing; values between stored frequencies are interpolated on a log axis.

#include <cmath>
#include <cstdio>
#include <string>

#include "analysis/impedance/ImpedanceMeasurement.h"

class JigCalibration {
 public:
  // The stored reference resistor, NaN while none was stored.
  double ResistorOhm() const { return m_rOhm; }
  void SetResistorOhm(double rOhm) { m_rOhm = rOhm; }
  bool Empty() const { return m_gain.m_frequency.empty() && m_short.m_frequency.empty(); }

  void SetOpen(const ComplexCurve& ratio) { m_gain = ratio; }
  // The ratio with the clips shorted (the stored gain divided out now and when applied).
  void SetShort(const ComplexCurve& ratio) { m_short = ratio; }
  // The ratio with knownOhm in the driver's place, through the reference rOhm.
  void SetResistor(const ComplexCurve& ratio, double rOhm, double knownOhm);

  // The impedance of a measured ratio through rOhm, corrected.
  ComplexCurve Apply(const ComplexCurve& ratio, double rOhm) const;

  // The file: "r_ohm VALUE", then "open" / "short" sections of "frequency_hz re im" lines.
  bool Write(FILE* stream) const;
  // False, with a one-line `error` naming the line, for anything else.
  static bool Read(FILE* stream, JigCalibration& out, std::string& error);

 private:
  double m_rOhm = std::nan("");
  ComplexCurve m_gain;   // the ratio with nothing between the inputs
  ComplexCurve m_short;  // the ratio with the clips shorted
};
