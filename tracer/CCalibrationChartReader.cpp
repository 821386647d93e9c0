/*
 * Loads the calibration points, then samples their level at each column's frequency on a log10
 * scale and turns it into a chart row.
 */
#include "tracer/CCalibrationChartReader.h"

#include "common/CalibrationText.h"

#include <cmath>

bool CCalibrationChartReader::ReadCalibrationIntoChart(const char* path, RowArray& rows) {
  CCalibrationPoints points;
  // Returns before touching `rows`, so a failed read leaves the caller's curve as it was.
  if (points.Read(path) != CCalibrationPoints::EResult::Read) return false;
  for (int c = 0; c < kTraceColumns; ++c) {
    const double t = std::log10(CTraceFrame::ColumnFrequency(c));
    rows[c] = CTraceFrame::DbToRow(points.LevelAt(t));
  }
  return true;
}
