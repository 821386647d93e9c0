#pragma once

#include "tracer/anychart/AxisMapping.h"
#include "tracer/anychart/ColourCurveTracer.h"
#include "tracer/anychart/ResponseFileWriter.h"

#include <string>
#include <vector>

// The command line of `extract` for a chart of any layout: the axes given by
// two points each (or a saved calibration), the curves by their colours, the
// output's format and frequency grid.
struct AnyChartArguments {
  static constexpr int kDefaultPointsPerOctave = 48;

  std::string m_input;
  std::string m_output;
  std::string m_axesFile;      // --axes-file: read the calibration from it
  std::string m_saveAxesFile;  // --save-axes: write the calibration given to it
  std::string m_gridFile;      // --grid: the frequencies of another file
  AxisCalibration m_calibration;
  bool m_hasXAxis = false;
  bool m_hasYAxis = false;
  std::vector<CurveColour> m_colours;
  std::vector<std::string> m_names;
  bool m_hasFormat = false;
  ResponseFileWriter::Format m_format = ResponseFileWriter::Format::CalibrationText;
  int m_pointsPerOctave = kDefaultPointsPerOctave;
  int m_pointCount = 0;  // --points: a fixed count instead of points per octave
  bool m_minimumPhase = false;
  bool m_overwrite = false;

  // Whether an extract command line is of this kind (names an axis, a colour
  // or a calibration file).
  static bool Applies(int argc, char** argv);
  // argv[0] is the first argument after "extract". False, with `error` set
  // in one line, on anything missing, unknown or malformed.
  bool Parse(int argc, char** argv, std::string& error);
};
