/*
 * Turns a ResponseTable into the text of one of four file formats and writes it through
 * CFileReplace. Format names and extensions come from the one kFormats table, so FormatNamed and
 * ExtensionOf map each other's results back. Text picks a formatter by Format. The calibration and
 * three-column formatters read only the first curve and skip its NaN rows, while the CSV keeps
 * every row and every curve. Write passes on whatever Text returns, including empty text for a
 * table with no curves.
 */
#include "tracer/anychart/ResponseFileWriter.h"

#include "common/CClassicLocale.h"
#include "common/picture/CFileReplace.h"
#include "tracer/CCalibrationWriter.h"

#include <cmath>
#include <cstdio>

namespace {
struct Named {
  const char* m_name;
  ResponseFileWriter::Format m_format;
};
// Both lookups scan this table in order, and each name and each format appears once. Example:
// FormatNamed("frd") sets Format::Frd, and ExtensionOf(Format::Frd) returns "frd".
constexpr Named kFormats[] = {
    {"txt", ResponseFileWriter::Format::CalibrationText},
    {"frd", ResponseFileWriter::Format::Frd},
    {"zma", ResponseFileWriter::Format::Zma},
    {"csv", ResponseFileWriter::Format::Csv},
};
// Room for one formatted line or cell; snprintf truncates anything longer instead of writing past
// the buffer.
constexpr int kLineSize = 512;

// Curve names go into the CSV header quoted, quotes doubled.
std::string CsvField(const std::string& text) {
  // A quote is written twice and CR and LF are dropped, so a name cannot break the header row.
  // Example: ab"c becomes "ab""c".
  std::string field = "\"";
  for (char c : text) {
    if (c == '"') field += '"';
    if (c != '\n' && c != '\r') field += c;
  }
  return field + "\"";
}

std::string CalibrationText(const ResponseTable& table) {
  std::string text;
  // Only reached through Text, which returns early when there are no curves, so front() always has
  // a curve.
  const ResponseTable::Curve& curve = table.m_curves.front();
  for (std::size_t i = 0; i < table.m_frequency.size(); ++i) {
    if (std::isnan(curve.m_value[i])) continue;
    // Sized by CCalibrationWriter's own constant, to match the buffer its formatter fills.
    char line[CCalibrationWriter::kLineSize];
    CCalibrationWriter::FormatCalibrationLine(line, table.m_frequency[i], curve.m_value[i]);
    // The calibration files end their lines with CR LF.
    for (const char* c = line; *c != '\0'; ++c) {
      if (*c == '\n') text += '\r';
      text += *c;
    }
  }
  return text;
}

std::string ThreeColumns(const ResponseTable& table, const std::string& note) {
  std::string text;
  if (!note.empty()) text += "* " + note + "\n";
  const ResponseTable::Curve& curve = table.m_curves.front();
  for (std::size_t i = 0; i < table.m_frequency.size(); ++i) {
    if (std::isnan(curve.m_value[i])) continue;
    // Phase is 0 where none was computed or none holds at this frequency, so every row has three
    // numbers. A non-empty m_phase must have one entry per frequency, which AddMinimumPhase
    // provides.
    const double phase = curve.m_phase.empty() || std::isnan(curve.m_phase[i]) ? 0.0 : curve.m_phase[i];
    char line[kLineSize];
    // Example: 1000 Hz, 85.2 dB and -12.5 degrees give "1000.0000 85.2000 -12.500".
    std::snprintf(line, sizeof line, "%.4f %.4f %.3f\n", table.m_frequency[i], curve.m_value[i], phase);
    text += line;
  }
  return text;
}

std::string Csv(const ResponseTable& table) {
  std::string text = "frequency_hz";
  for (const ResponseTable::Curve& curve : table.m_curves)
    text += "," + CsvField(curve.m_name);
  text += "\n";
  for (std::size_t i = 0; i < table.m_frequency.size(); ++i) {
    char cell[kLineSize];
    std::snprintf(cell, sizeof cell, "%.4f", table.m_frequency[i]);
    text += cell;
    for (const ResponseTable::Curve& curve : table.m_curves) {
      text += ",";
      // The comma is written before the NaN check, so an untraced value leaves an empty cell and
      // the columns stay aligned.
      if (std::isnan(curve.m_value[i])) continue;
      std::snprintf(cell, sizeof cell, "%.4f", curve.m_value[i]);
      text += cell;
    }
    text += "\n";
  }
  return text;
}
}  // namespace

// Matching is exact and case-sensitive; format is left untouched when no name matches.
bool ResponseFileWriter::FormatNamed(const std::string& name, Format& format) {
  for (const Named& named : kFormats)
    if (name == named.m_name) {
      format = named.m_format;
      return true;
    }
  return false;
}

const char* ResponseFileWriter::ExtensionOf(Format format) {
  for (const Named& named : kFormats)
    if (named.m_format == format) return named.m_name;
  // Every enumerator is in kFormats, so the empty string is returned only for a value outside the
  // enum.
  return "";
}

std::string ResponseFileWriter::Text(const ResponseTable& table, Format format, const std::string& note) {
  if (table.m_curves.empty()) return {};
  // Lives for the whole switch, so each formatter below runs while it exists.
  const CClassicLocale classic;
  switch (format) {
    case Format::CalibrationText:
      return CalibrationText(table);
    case Format::Frd:
    case Format::Zma:
      return ThreeColumns(table, note);
    case Format::Csv:
      return Csv(table);
  }
  return {};
}

bool ResponseFileWriter::Write(const std::string& path, const ResponseTable& table, Format format,
                               const std::string& note, std::string& error) {
  const std::string text = Text(table, format, note);
  return CFileReplace::Write(path, text.data(), text.size(), error);
}
