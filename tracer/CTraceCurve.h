#pragma once

#include "tracer/CCalibrationChartReader.h"
#include "tracer/CCalibrationWriter.h"
#include "tracer/CCurveExtractor.h"
#include "tracer/CTraceBitmap.h"
#include "tracer/CTraceFrame.h"

#include <string>

class CPrompt;

// The tracer's curve on its fixed frame, one row per column, with the
// operations that fill it (extraction, calibration reading) and write it.
// Holds about 400 KB of working storage: keep one, on the heap.
class CTraceCurve : public CTraceFrame {
 public:
  using RowArray = int[kTraceColumns];
  // A drawable curve has at least this many columns above row 0.
  static constexpr int kMinRaisedColumns = 10;

  ~CTraceCurve() override = default;

  // On success m_rows holds the new curve; the caller sets m_curvePresent.
  bool ExtractCurve(const CTraceBitmap& capture);
  // Columns of the last extraction where the curve was not seen and was filled
  // from its neighbours; HiddenColumnsNote says so when they are more than a few.
  int HiddenColumns() const { return m_extractor.HiddenColumns(); }
  std::string HiddenColumnsNote() const;
  // 1 when written or when the user kept a foreign file, 0 on failure.
  int WriteCalibrationFile(const char* path, CPrompt& prompt);
  // On success m_rows holds the file's curve.
  bool ReadCalibrationIntoChart(const char* path);
  // Every row within 0..249 and at least 10 columns above row 0.
  bool IsCurveValid() const;

  int m_rows[kTraceColumns] = {};
  bool m_curvePresent = false;

 private:
  CCurveExtractor m_extractor;
  CCalibrationWriter m_writer;
  CCalibrationChartReader m_reader;
};
