/*
 * Two parts make up this file. Parse reads the comma-separated key=value text into a
 * DriverJigSetup, using the kKeys table of member pointers, and then checks for required keys and
 * for keys that need each other. Record simulates the jig's driver channel in the frequency
 * domain: it forward-transforms the scaled signal, multiplies each bin by the divider ratio
 * Z/(R+Z) from DriverModel::Impedance, inverse-transforms, and rounds and clamps to 16-bit. Its
 * output channel is just the scaled signal. Record only needs a driver that Parse has already
 * checked.
 */
#include "audio/sim/DriverJig.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <sstream>

#include "analysis/CFftPlans.h"

namespace {

constexpr double kRate = 48000.0;
constexpr int32_t kDecaySamples = 2 * 48000;  // room after the signal for the driver's ring-out
constexpr double kMilli = 1e-3;
constexpr double kFullScale = 32767.0;

struct KeyTarget {
  const char* m_key;
  // In each row exactly one of m_setup and m_driver is non-null, and Parse writes the value
  // through that one.
  double DriverJigSetup::*m_setup;     // or
  double DriverParameters::*m_driver;  // one of the two
  // Only le_mh may be zero; every other key must be strictly positive.
  bool m_zeroAllowed;
};

constexpr KeyTarget kKeys[] = {
    {"re", nullptr, &DriverParameters::m_reOhm, false},        {"le_mh", nullptr, &DriverParameters::m_leHenry, true},
    {"fs", nullptr, &DriverParameters::m_fsHz, false},         {"qms", nullptr, &DriverParameters::m_qms, false},
    {"qes", nullptr, &DriverParameters::m_qes, false},         {"fb", nullptr, &DriverParameters::m_fbHz, false},
    {"qb", nullptr, &DriverParameters::m_qb, false},           {"alpha", nullptr, &DriverParameters::m_alpha, false},
    {"mass_g", &DriverJigSetup::m_addedMassG, nullptr, false}, {"mms_g", &DriverJigSetup::m_mmsG, nullptr, false},
    {"sd_cm2", &DriverJigSetup::m_sdCm2, nullptr, false},      {"l2_mh", nullptr, &DriverParameters::m_l2Henry, false},
    {"r2", nullptr, &DriverParameters::m_r2Ohm, false},
};

bool Fail(std::string& error, const std::string& message) {
  error = std::string(DriverJig::kVariable) + ": " + message;
  return false;
}

// Accepts only when strtod consumed the whole text and the result is finite, so "4.5x", "5 " and
// "inf" are all rejected.
bool ReadValue(const std::string& text, double& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size() && std::isfinite(value);
}

}  // namespace

bool DriverJig::Parse(const std::string& text, DriverJigSetup& out, std::string& error) {
  out = DriverJigSetup{};
  // One flag per kKeys row; it rejects repeats and later answers which keys were given.
  bool given[std::size(kKeys)] = {};
  std::stringstream items(text);
  std::string item;
  while (std::getline(items, item, ',')) {
    const size_t equals = item.find('=');
    // With no '=' the whole item becomes the key, so an item such as "fs" fails below as having no
    // value. An empty item, as in "a,,b", gives the unknown key ''.
    const std::string key = item.substr(0, equals);
    size_t index = 0;
    while (index < std::size(kKeys) && key != kKeys[index].m_key)
      ++index;
    if (index == std::size(kKeys)) return Fail(error, "unknown key '" + key + "'");
    if (given[index]) return Fail(error, "'" + key + "' is given twice");
    double value = 0.0;
    const KeyTarget& target = kKeys[index];
    if (equals == std::string::npos || !ReadValue(item.substr(equals + 1), value) ||
        !(value > 0.0 || (target.m_zeroAllowed && value == 0.0))) {
      return Fail(error, "'" + key + "' wants a positive number");
    }
    given[index] = true;
    if (target.m_driver != nullptr) out.m_driver.*target.m_driver = value;
    if (target.m_setup != nullptr) out.*target.m_setup = value;
  }
  // Values are read in millihenries and stored in henries: 0.6 becomes 0.0006. Keys that were not
  // given are multiplied too, so their default is scaled as well.
  out.m_driver.m_leHenry *= kMilli;
  out.m_driver.m_l2Henry *= kMilli;
  const auto has = [&given](const char* key) {
    for (size_t i = 0; i < std::size(kKeys); ++i) {
      if (std::string(kKeys[i].m_key) == key) return given[i];
    }
    return false;
  };
  for (const char* required : {"re", "fs", "qms", "qes"}) {
    if (!has(required)) return Fail(error, std::string("'") + required + "' is missing");
  }
  if (has("l2_mh") != has("r2")) return Fail(error, "a semi-inductance needs both 'l2_mh' and 'r2'");
  if (has("fb") != has("qb")) return Fail(error, "a vented box needs both 'fb' and 'qb'");
  if (has("alpha") && !has("fb")) return Fail(error, "'alpha' belongs to a vented box: give 'fb' and 'qb' too");
  // A vented box given without alpha uses alpha = 1.
  if (has("fb") && !has("alpha")) out.m_driver.m_alpha = 1.0;
  if (has("mass_g") && !has("mms_g")) return Fail(error, "'mass_g' needs the moving mass 'mms_g'");
  return true;
}

JigRecording DriverJig::Record(const int16_t* played, int32_t count, const DriverParameters& driver, double rOhm) {
  const double level = std::pow(10.0, kInputLevelDb / 20.0);
  // The size leaves kDecaySamples (two seconds) after the signal, so the driver's ring-out has
  // room in the buffer.
  const std::size_t n = CFftPlans::GoodSize(static_cast<std::size_t>(count) + kDecaySamples);
  CBulkArray<double> buffer = CFftPlans::Buffer(n);
  JigRecording out;
  out.m_output.resize(static_cast<size_t>(count));
  out.m_driver.resize(static_cast<size_t>(count));
  // If the buffer could not be made, both channels come back count samples long and all zero.
  if (!buffer) return out;
  for (int32_t i = 0; i < count; ++i) {
    // The level is 10^(−15/20) ≈ 0.178, so a sample of 32767 becomes about 5827.
    buffer[static_cast<size_t>(i)] = played[i] * level;
    out.m_output[static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(played[i] * level));
  }
  CFftPlans::Forward(n, buffer.get(), buffer.get());
  std::complex<double>* bins = CFftPlans::Bins(buffer.get());
  for (std::size_t k = 0; k <= n / 2; ++k) {
    // At DC the coil is Re alone (the model's motional branch shorts there).
    const std::complex<double> z = k == 0 ? std::complex<double>(driver.m_reOhm)
                                          : DriverModel::Impedance(driver, kRate * static_cast<double>(k) / n);
    std::complex<double>& bin = bins[CFftPlans::Position(n, k)];
    // Where Z equals R the ratio is 0.5, which halves that frequency's amplitude.
    bin *= z / (rOhm + z) / static_cast<double>(n);
    if (k == n / 2) bin = bin.real();  // a real signal's last bin
  }
  CFftPlans::Inverse(n, buffer.get(), buffer.get());
  for (int32_t i = 0; i < count; ++i) {
    // The clamp is to ±32767, so −32768 is never produced.
    const double v = std::clamp(buffer[static_cast<size_t>(i)], -kFullScale, kFullScale);
    out.m_driver[static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(v));
  }
  return out;
}
