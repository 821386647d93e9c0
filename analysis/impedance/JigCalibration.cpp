/*
 * Holds the jig's gain curve and leads' (short) curve, and turns a measured channel ratio into a
 * corrected impedance. Apply divides each ratio point by the gain interpolated at that frequency,
 * converts it to ohms, and subtracts the short's impedance found the same way. Write stores the
 * resistor and both curves as text; Read rebuilds a fresh object from such a file. Read checks
 * each line and names the first bad one by its number.
 */
#include "analysis/impedance/JigCalibration.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr const char* kResistorKey = "r_ohm";
constexpr const char* kOpenSection = "open";
constexpr const char* kShortSection = "short";
constexpr size_t kLineSize = 256;

// The curve at f, linear in log f between its points, held at its ends; `fallback` when empty.
std::complex<double> At(const ComplexCurve& curve, double f, std::complex<double> fallback) {
  const std::vector<double>& x = curve.m_frequency;
  if (x.empty()) return fallback;
  if (f <= x.front()) return curve.m_value.front();
  if (f >= x.back()) return curve.m_value.back();
  // front < f < back here, so the first point above f has an index from 1 to size - 1, and hi - 1
  // is valid.
  const size_t hi = static_cast<size_t>(std::upper_bound(x.begin(), x.end(), f) - x.begin());
  const double t = std::log(f / x[hi - 1]) / std::log(x[hi] / x[hi - 1]);
  return curve.m_value[hi - 1] + t * (curve.m_value[hi] - curve.m_value[hi - 1]);
}

bool WriteCurve(FILE* stream, const char* name, const ComplexCurve& curve) {
  // An empty curve writes nothing, not even its section name, so Read later leaves it empty.
  if (curve.m_frequency.empty()) return true;
  if (std::fprintf(stream, "%s\n", name) < 0) return false;
  for (size_t i = 0; i < curve.m_frequency.size(); ++i) {
    // %.17g prints enough digits for each double to read back unchanged.
    if (std::fprintf(stream, "%.17g %.17g %.17g\n", curve.m_frequency[i], curve.m_value[i].real(),
                     curve.m_value[i].imag()) < 0) {
      return false;
    }
  }
  return true;
}

}  // namespace

void JigCalibration::SetResistor(const ComplexCurve& ratio, double rOhm, double knownOhm) {
  // The known resistor and the reference form a divider whose ideal ratio is knownOhm / (rOhm +
  // knownOhm). Multiplying by its inverse leaves only the gain mismatch. Example: R = 10, known =
  // 10 and a measured 0.49 give a gain of 0.98.
  m_gain = ratio;
  for (std::complex<double>& v : m_gain.m_value)
    v *= (rOhm + knownOhm) / knownOhm;
}

ComplexCurve JigCalibration::Apply(const ComplexCurve& ratio, double rOhm) const {
  ComplexCurve z;
  z.m_frequency = ratio.m_frequency;
  z.m_value.reserve(ratio.m_value.size());
  for (size_t i = 0; i < ratio.m_value.size(); ++i) {
    const double f = ratio.m_frequency[i];
    // The fallbacks, 1 for the gain and 0 for the short, make a missing part change nothing: 0
    // leads subtract 0 ohms.
    const std::complex<double> gain = At(m_gain, f, 1.0);
    const std::complex<double> measured = ratio.m_value[i] / gain;
    // The short is divided by the same gain as the measurement, so both sides of the subtraction
    // are on the same footing.
    const std::complex<double> leads = At(m_short, f, 0.0) / gain;
    // Z = R rho / (1 - rho) for the measurement, minus the same for the leads.
    z.m_value.push_back(rOhm * measured / (1.0 - measured) - rOhm * leads / (1.0 - leads));
  }
  return z;
}

bool JigCalibration::Write(FILE* stream) const {
  // A NaN resistor is left out of the file, and Read then keeps its NaN default.
  if (!std::isnan(m_rOhm) && std::fprintf(stream, "%s %.17g\n", kResistorKey, m_rOhm) < 0) return false;
  return WriteCurve(stream, kOpenSection, m_gain) && WriteCurve(stream, kShortSection, m_short);
}

bool JigCalibration::Read(FILE* stream, JigCalibration& out, std::string& error) {
  // Resets out, so no curve or resistor from an earlier read survives into this one.
  out = JigCalibration{};
  char line[kLineSize];
  ComplexCurve* section = nullptr;
  for (int number = 1; std::fgets(line, sizeof line, stream) != nullptr; ++number) {
    const auto fail = [&error, number](const char* why) {
      error = "line " + std::to_string(number) + ": " + why;
      return false;
    };
    // A line with no newline that is not at the end of the file filled the whole buffer.
    if (std::strchr(line, '\n') == nullptr && !std::feof(stream)) return fail("the line is too long");
    // Strips a CR too, so files with CRLF line ends read the same.
    line[std::strcspn(line, "\r\n")] = '\0';
    double f = 0.0, re = 0.0, im = 0.0;
    char tail = 0;
    if (std::strcmp(line, kOpenSection) == 0 || std::strcmp(line, kShortSection) == 0) {
      section = std::strcmp(line, kOpenSection) == 0 ? &out.m_gain : &out.m_short;
      // A section name that comes again after its points were read is refused.
      if (!section->m_frequency.empty()) return fail("the section is given twice");
    } else if (std::strncmp(line, kResistorKey, std::strlen(kResistorKey)) == 0) {
      // Exactly one conversion means one number and then only whitespace; the %c catches any
      // trailing text.
      if (std::sscanf(line + std::strlen(kResistorKey), "%lf %c", &out.m_rOhm, &tail) != 1 || !(out.m_rOhm > 0.0) ||
          !std::isfinite(out.m_rOhm)) {
        return fail("the reference resistor wants a value above zero ohms");
      }
    } else if (section != nullptr && std::sscanf(line, "%lf %lf %lf %c", &f, &re, &im, &tail) == 3) {
      if (!(f > 0.0) || !std::isfinite(f) || !std::isfinite(re) || !std::isfinite(im) ||
          (!section->m_frequency.empty() && !(f > section->m_frequency.back()))) {
        return fail("the frequencies must rise and the values be numbers");
      }
      section->m_frequency.push_back(f);
      section->m_value.emplace_back(re, im);
    } else {
      return fail("not a line of a jig calibration (r_ohm, open, short, or frequency and two numbers)");
    }
  }
  if (std::ferror(stream)) {
    error = "the file could not be read";
    return false;
  }
  // An empty section or one of two or more points is accepted; a single point is refused.
  for (const ComplexCurve* curve : {&out.m_gain, &out.m_short}) {
    if (curve->m_frequency.size() == 1) {
      error = "a section holds a single frequency";
      return false;
    }
  }
  return true;
}
