/*
 * Saves a tracer curve as a calibration text file. It refuses a curve with no row above 0 and a
 * path too long for the name buffer, and it replaces the extension with .txt. If an existing file
 * is not recognised as the tracer's own, it asks before overwriting. PrepareLines fills
 * m_lineBuffer through AddLine and FormatCalibrationLine, and WriteCalibrationFile joins those
 * lines with CR LF and hands them to CFileReplace.
 */
#include "tracer/CCalibrationWriter.h"

#include "common/CClassicLocale.h"
#include "common/CPrompt.h"
#include "common/CUtil.h"
#include "common/picture/CFileReplace.h"
#include "tracer/CCalibrationFileCheck.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {
constexpr const char* kTitle = "Curvitrace";
constexpr const char* kInvalidCurve = "This calibration curve is not valid";
constexpr const char* kCannotOverride = "Could not override the file... Check if not in use.";
constexpr const char* kCannotCreate = "Could not create the file... Check access privileges to the directory.";
constexpr const char* kForeignWarning =
    "** WARNING **\n\nThe Calibration file \"%s\" already exists.\n"
    "This file has not been created with \"Curvitrace\".\n"
    "It might be a precise calibration chart provided by the manufacturer.\n"
    "\nDo you want to overwrite it anyway ?";
constexpr const char* kExtension = ".txt";
constexpr int kForeignFile = 1;

bool HasCurve(const CCalibrationWriter::RowArray& rows) {
  return std::any_of(std::begin(rows), std::end(rows), [](int row) { return row > 0; });
}

// Line feeds become CR LF on disk, as a text-mode stream would write them.
void AppendWithCrLf(std::string& content, const char* line) {
  for (; *line != '\0'; ++line) {
    if (*line == '\n') content.push_back('\r');
    content.push_back(*line);
  }
}
}  // namespace

void CCalibrationWriter::FormatCalibrationLine(char (&line)[kLineSize], double frequency, double levelDb) {
  // Fewer decimals at higher frequencies keep the field 7 characters wide, as in "20.0000",
  // "100.000", "1000.00" and "20000.0"; the space flag puts a blank before a non-negative level.
  const char* format = "%7.4lf % 4.2lf\n";
  if (frequency >= 10000.0)
    format = "%7.1lf % 4.2lf\n";
  else if (frequency >= 1000.0)
    format = "%7.2lf % 4.2lf\n";
  else if (frequency >= 100.0)
    format = "%7.3lf % 4.2lf\n";
  const CClassicLocale classic;
  std::snprintf(line, kLineSize, format, frequency, levelDb);
}

void CCalibrationWriter::AddLine(int& count, int column, int row) {
  // Writes into the next free buffer line and advances count past it.
  FormatCalibrationLine(m_lineBuffer[count++], CTraceFrame::ColumnFrequency(column), CTraceFrame::RowToDb(row));
}

int CCalibrationWriter::PrepareLines(const RowArray& rows) {
  // Clears every buffer line, so nothing from an earlier call survives past the new count.
  for (auto& line : m_lineBuffer)
    std::fill(std::begin(line), std::end(line), '\0');
  int count = 0;
  AddLine(count, 0, rows[0]);
  int last = 0;
  int value = rows[0];
  // Each flat run is written by its first and last column; the step between
  // columns 998 and 999 is not looked at, column 999 comes last anyway.
  for (int k = 1; k <= kTraceColumns - 2; ++k) {
    // Example: rows 5, 5, 5, 7, 7 give a line for column 0; at k = 3, column 2 is closed with 5
    // and column 3 is opened with 7, and last becomes 3.
    if (rows[k] == value) continue;
    if (k - 1 != last) AddLine(count, k - 1, rows[k - 1]);
    AddLine(count, k, rows[k]);
    last = k;
    value = rows[k];
  }
  // The last column is always written, even when it continues a flat run.
  AddLine(count, kTraceColumns - 1, rows[kTraceColumns - 1]);
  return count;
}

int CCalibrationWriter::WriteCalibrationFile(const char* path, const RowArray& rows, CPrompt& prompt) {
  if (!HasCurve(rows)) {
    prompt.Message(kInvalidCurve, kTitle);
    return 0;
  }
  // A longer path would be cut by the name buffer and the curve written elsewhere.
  if (path == nullptr || std::strlen(path) >= static_cast<std::size_t>(CUtil::kShortPathSize)) {
    prompt.Message(kCannotCreate, kTitle);
    return 0;
  }
  const std::string name = std::string(CUtil::StripExtension(path)) + kExtension;
  // An empty file counts as absent, so it is overwritten without a question.
  const bool existing = CUtil::FileSizeOf(name.c_str()) > 0;
  if (existing && CCalibrationFileCheck::CheckOwnCalibrationFile(name.c_str()) == kForeignFile) {
    char question[CUtil::kFormatSize];
    CUtil::FormatText(question, kForeignWarning, CUtil::FileTitle(name.c_str()));
    // Any answer but Yes keeps the file and still returns 1.
    if (prompt.Question(question, kTitle) != CPrompt::Answer::Yes) return 1;
  }

  {
    const int count = PrepareLines(rows);
    std::string content;
    // 16 bytes per line is only a reserve estimate; the content grows as needed.
    content.reserve(static_cast<std::size_t>(count) * 16);
    for (int i = 0; i < count; ++i)
      AppendWithCrLf(content, m_lineBuffer[i]);
    // Written beside the target and renamed over it, so a failed write
    // never costs the existing file.
    if (CFileReplace::Write(name, content.data(), content.size())) return 1;
  }
  // The message depends on whether a file already existed at the name.
  prompt.Message(existing ? kCannotOverride : kCannotCreate, kTitle);
  return 0;
}
