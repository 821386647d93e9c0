#pragma once

#include <string>

class CTraceChart;

// The files curvitrace-cli writes besides the calibration file. Both are
// replaced only when complete.
class CTracerOutputs {
 public:
  virtual ~CTracerOutputs() = default;

  // One "column,row" line per column.
  static bool WriteRows(const CTraceChart& chart, const std::string& path);
  // The chart as the main window shows it, with the chart name as title.
  static bool SaveChartPicture(CTraceChart& chart, const std::string& chartName, const std::string& path);
  // The name a chart takes from a file: without directory and extension.
  static std::string ChartNameOf(const std::string& path);
};
