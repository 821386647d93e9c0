#pragma once

#include "tracer/CTraceBitmap.h"
#include "tracer/anychart/AxisMapping.h"
#include "tracer/anychart/ColourCurveTracer.h"
#include "tracer/anychart/ResponseTable.h"

#include <string>
#include <vector>

// One chart traced from the picture to the table that is written: the work the
// window and curvitrace-cli share.
struct AnyChartJob {
  // The output's frequencies.
  struct Grid {
    int m_pointsPerOctave = 48;
    int m_pointCount = 0;               // when above 0, instead of points per octave
    std::vector<double> m_frequencies;  // when not empty, instead of both (another file's grid)
  };
  // A stretch of more hidden columns than this is said in the notes.
  static constexpr int kFewFilledColumns = 5;

  AxisCalibration m_calibration;
  std::vector<CurveColour> m_colours;
  std::vector<std::string> m_names;  // one a colour; missing ones are named by their colour
  Grid m_grid;
  bool m_minimumPhase = false;

  // Results of Run.
  std::vector<TracedCurve> m_curves;
  ResponseTable m_table;
  std::vector<std::string> m_notes;  // what the user should know (filled columns, phase band)
  double m_phaseLow = 0.0;           // the band the minimum phase holds in, when computed
  double m_phaseHigh = 0.0;

  // False with `error` set in one line when the calibration is unusable or a
  // curve is not found. The curves may be given already traced (edited by hand):
  // then only the table is made.
  bool Run(const CTraceBitmap& picture, std::string& error);
  bool MakeTable(std::string& error);

  static std::string ColourName(std::uint32_t colour);

 private:
  std::string NameOf(std::size_t curve) const;
};
