/*
 * Evaluates the lumped impedance by summing the admittances of the motional tank and, when vented,
 * the port branch, inverting that sum and adding the coil's series terms; the two helpers rescale
 * fs and both Qs for a loaded driver.
 */
#include "analysis/impedance/DriverModel.h"

#include <cmath>

std::complex<double> DriverModel::Impedance(const DriverParameters& d, double frequencyHz) {
  using Complex = std::complex<double>;
  const Complex jw(0.0, 2.0 * kPi * frequencyHz);
  const double ws = 2.0 * kPi * d.m_fsHz;
  const double res = d.m_reOhm * d.m_qms / d.m_qes;
  // Chosen so that Lces Cmes = 1 / ws^2: the tank resonates exactly at fs, where its admittance is
  // 1 / Res alone.
  const double cmes = d.m_qes / (ws * d.m_reOhm);
  const double lces = 1.0 / (ws * ws * cmes);
  Complex admittance = 1.0 / res + jw * cmes + 1.0 / (jw * lces);
  if (d.Vented()) {
    const double wb = 2.0 * kPi * d.m_fbHz;
    const double lceb = lces / d.m_alpha;
    const double cep = 1.0 / (wb * wb * lceb);
    const double rb = wb * lceb / d.m_qb;
    admittance += 1.0 / (rb + jw * lceb + 1.0 / (jw * cep));
  }
  const Complex coil = d.m_reOhm + jw * d.m_leHenry;
  // R2 and jw L2 in parallel, product over sum; zero when either value is unset.
  const Complex semi = d.SemiInductance() ? d.m_r2Ohm * jw * d.m_l2Henry / (d.m_r2Ohm + jw * d.m_l2Henry) : 0.0;
  return coil + semi + 1.0 / admittance;
}

namespace {

DriverParameters Scaled(const DriverParameters& driver, double fsFactor, double qFactor) {
  DriverParameters out = driver;
  out.m_fsHz *= fsFactor;
  out.m_qms *= qFactor;
  out.m_qes *= qFactor;
  return out;
}

}  // namespace

DriverParameters DriverModel::WithAddedMass(const DriverParameters& driver, double mmsKg, double addedKg) {
  // Doubling the mass gives a ratio of sqrt 2, about 1.414: fs falls to about 0.707 of itself and
  // both Qs rise by 1.414.
  const double ratio = std::sqrt((mmsKg + addedKg) / mmsKg);
  return Scaled(driver, 1.0 / ratio, ratio);
}

DriverParameters DriverModel::InClosedBox(const DriverParameters& driver, double alpha) {
  // alpha 3 gives a ratio of 2: fs and both Qs double.
  const double ratio = std::sqrt(1.0 + alpha);
  return Scaled(driver, ratio, ratio);
}
