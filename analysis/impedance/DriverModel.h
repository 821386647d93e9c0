#pragma once
// The usual lumped model of a moving-coil driver's electrical impedance:
//   Z = Re + jw Le [+ (R2 || jw L2)] + 1 / (1 / Res + jw Cmes + 1 / (jw Lces) [+ Yb])
// the motional part a parallel tank at fs (Res = Re Qms / Qes, Cmes = Qes /
// (ws Re), Lces = 1 / (ws^2 Cmes)). A vented box adds Yb, the port branch: a
// series Lceb (= Lces / alpha, alpha = Vas / Vb), Cep and Rb resonating at fb
// with quality qb, which splits the single peak in two. L2 in parallel with R2
// (the semi-inductance, none while either is 0) stands for the losses in the
// pole piece that make a real coil's inductance fall with frequency.

#include <complex>

struct DriverParameters {
  double m_reOhm = 0.0;
  double m_leHenry = 0.0;
  double m_fsHz = 0.0;
  double m_qms = 0.0;
  double m_qes = 0.0;
  // The vented box's port branch; none while m_fbHz is 0.
  double m_fbHz = 0.0;
  double m_qb = 0.0;
  double m_alpha = 0.0;
  // The semi-inductance; none while either is 0.
  double m_l2Henry = 0.0;
  double m_r2Ohm = 0.0;

  bool Vented() const { return m_fbHz > 0.0; }
  bool SemiInductance() const { return m_l2Henry > 0.0 && m_r2Ohm > 0.0; }
  double Qts() const { return m_qms * m_qes / (m_qms + m_qes); }
};

class DriverModel {
 public:
  static constexpr double kPi = 3.14159265358979323846;
  // Air at 20 degrees C, for the volume and the efficiency.
  static constexpr double kAirDensity = 1.204;  // kg/m^3
  static constexpr double kSoundSpeed = 343.0;  // m/s

  static std::complex<double> Impedance(const DriverParameters& driver, double frequencyHz);
  // The same driver with a mass added to its moving mass mmsKg: fs falls and
  // both Qs rise by the root of the mass ratio.
  static DriverParameters WithAddedMass(const DriverParameters& driver, double mmsKg, double addedKg);
  // The same driver in a closed box of compliance ratio alpha = Vas / Vb: fs and both Qs rise by sqrt(1 + alpha).
  static DriverParameters InClosedBox(const DriverParameters& driver, double alpha);
};
