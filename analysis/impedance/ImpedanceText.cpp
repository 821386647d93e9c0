/*
 * Writes an impedance curve as ZMA or CSV lines, and the fitted parameters as JSON or as lines for
 * a person. Fields builds one ordered list of key, label, unit and scaled value. WriteJson and
 * WriteSummary both walk that list, so they show the same parameters in the same order. The
 * semi-inductance pair and the mechanical values join the list only when present. Each writer
 * returns false as soon as a stdio call reports a negative result.
 */
#include "analysis/impedance/ImpedanceText.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr double kDegrees = 180.0 / DriverModel::kPi;

struct Field {
  const char* m_key;    // JSON
  const char* m_label;  // for a person
  const char* m_unit;
  double m_value;
};

std::vector<Field> Fields(const ThieleSmall& ts, const DriverMechanics* m) {
  const DriverParameters& d = ts.m_driver;
  // Values are scaled to display units here: henries to mH, and later kilograms to grams, cubic
  // metres to litres, and fractions to percent.
  std::vector<Field> fields = {
      {"re_ohm", ts.m_reTyped ? "Re (typed)" : "Re", "ohm", d.m_reOhm},
      {"fs_hz", "fs", "Hz", d.m_fsHz},
      {"qms", "Qms", "", d.m_qms},
      {"qes", "Qes", "", d.m_qes},
      {"qts", "Qts", "", d.Qts()},
      {"le_mh", "Le", "mH", d.m_leHenry * 1e3},
      {"residual_percent", "fit residual", "%", ts.m_residualPercent},
  };
  if (d.SemiInductance()) {
    // Index 6 is residual_percent, so L2 and R2 land after Le and before the residual.
    fields.insert(fields.begin() + 6, {{"l2_mh", "L2", "mH", d.m_l2Henry * 1e3}, {"r2_ohm", "R2", "ohm", d.m_r2Ohm}});
  }
  if (m != nullptr) {
    // The mechanical values go after the residual.
    fields.insert(fields.end(), {{"vas_l", "Vas", "l", m->m_vasCubicMetres * 1e3},
                                 {"mms_g", "Mms", "g", m->m_mmsKg * 1e3},
                                 {"cms_mm_per_n", "Cms", "mm/N", m->m_cmsMetresPerNewton * 1e3},
                                 {"bl_tm", "Bl", "T m", m->m_blTeslaMetres},
                                 {"efficiency_percent", "efficiency", "%", m->m_efficiency * 100.0}});
  }
  return fields;
}

bool WriteCurve(FILE* stream, const ComplexCurve& z, const char* format) {
  for (size_t i = 0; i < z.m_frequency.size(); ++i) {
    // Magnitude in ohms, and std::arg's radians turned into degrees.
    if (std::fprintf(stream, format, z.m_frequency[i], std::abs(z.m_value[i]), std::arg(z.m_value[i]) * kDegrees) < 0)
      return false;
  }
  return true;
}

}  // namespace

bool ImpedanceText::WriteZma(FILE* stream, const ComplexCurve& impedance) {
  return WriteCurve(stream, impedance, "%.6f %.6f %.4f\n");
}

bool ImpedanceText::WriteCsv(FILE* stream, const ComplexCurve& impedance) {
  // The header line goes first; through &&, the curve is not written if the header fails.
  return std::fprintf(stream, "frequency_hz,ohm,phase_deg\n") >= 0 && WriteCurve(stream, impedance, "%.6f,%.9g,%.6f\n");
}

bool ImpedanceText::WriteJson(FILE* stream, const ThieleSmall& ts, const DriverMechanics* mechanics) {
  std::string text = "{\n";
  for (const Field& field : Fields(ts, mechanics)) {
    char value[64];
    std::snprintf(value, sizeof value, "%.6g", field.m_value);
    // text stays at "{\n", two characters, until the first field is added, so the comma and
    // newline go only before the second and later fields.
    text += std::string(text.size() > 2 ? ",\n" : "") + "  \"" + field.m_key + "\": " + value;
  }
  // re_typed always closes the object after a comma; Fields always returns at least seven entries,
  // so a field precedes it.
  text += ",\n  \"re_typed\": " + std::string(ts.m_reTyped ? "true" : "false") + "\n}\n";
  return std::fputs(text.c_str(), stream) >= 0;
}

bool ImpedanceText::WriteSummary(FILE* stream, const ThieleSmall& ts, const DriverMechanics* mechanics) {
  for (const Field& field : Fields(ts, mechanics)) {
    // The label is padded to 14 columns, and a space goes before the unit only when there is one:
    // "fs 35 Hz" but "qms 0.35".
    if (std::fprintf(stream, "%-14s %.4g%s%s\n", field.m_label, field.m_value, *field.m_unit != '\0' ? " " : "",
                     field.m_unit) < 0) {
      return false;
    }
  }
  return true;
}
