/*
 * Passes m_rows to the owned extractor, writer and reader so that each fills or writes the same
 * curve, and adds a note on hidden columns and a validity test of the rows.
 */
#include "tracer/CTraceCurve.h"

#include <algorithm>

bool CTraceCurve::ExtractCurve(const CTraceBitmap& capture) { return m_extractor.ExtractCurve(capture, m_rows); }

std::string CTraceCurve::HiddenColumnsNote() const {
  const int hidden = HiddenColumns();
  // With kFewHiddenColumns at 10, 10 hidden columns give no note and 11 give "11 of 1000 columns
  // ...".
  if (hidden <= CCurveExtractor::kFewHiddenColumns) return {};
  return std::to_string(hidden) + " of " + std::to_string(kTraceColumns) +
         " columns showed no curve (under the frame, grid lines or labels) and were filled from their neighbours";
}

int CTraceCurve::WriteCalibrationFile(const char* path, CPrompt& prompt) {
  return m_writer.WriteCalibrationFile(path, m_rows, prompt);
}

bool CTraceCurve::ReadCalibrationIntoChart(const char* path) { return m_reader.ReadCalibrationIntoChart(path, m_rows); }

bool CTraceCurve::IsCurveValid() const {
  const bool inFrame =
      std::all_of(std::begin(m_rows), std::end(m_rows), [](int row) { return row >= 0 && row <= kTopRow; });
  // A curve lying flat on row 0 is inside the frame but raises no column, so it fails.
  const auto raised = std::count_if(std::begin(m_rows), std::end(m_rows), [](int row) { return row > 0; });
  return inFrame && raised >= kMinRaisedColumns;
}
