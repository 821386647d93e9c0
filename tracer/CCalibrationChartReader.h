#pragma once

#include "tracer/CTraceFrame.h"

// Reads a calibration file onto the tracer's frame for display: the file's
// points, interpolated in log-frequency at every column and extended flat
// beyond the first and last point.
class CCalibrationChartReader {
 public:
  using RowArray = int[kTraceColumns];

  virtual ~CCalibrationChartReader() = default;

  // On success `rows` holds the file's curve; a file that cannot be read or
  // holds no point fails (CalibrationFileProblem says which) and leaves it unchanged.
  bool ReadCalibrationIntoChart(const char* path, RowArray& rows);
};
