#pragma once

#include <string>
#include <vector>

// Runs curvitrace-cli and the chart maker of the tests as real processes.
class CliRunner {
 public:
  struct Result {
    int m_status = -1;
    std::string m_stdout;
    std::string m_stderr;
  };

  static Result Run(const std::vector<std::string>& arguments);
  static Result Tracer(const std::vector<std::string>& arguments);
  // Draws a chart with matplotlib into dir; returns the box printed by the maker.
  static std::string MakeChart(const std::string& name, const std::string& dir);
  // "column,value" lines.
  static std::vector<double> ReadColumnValues(const std::string& path);
};
