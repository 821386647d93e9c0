#pragma once

#include "tracer/CTraceBitmap.h"
#include "tracer/anychart/AxisMapping.h"

#include <cstdint>
#include <string>
#include <vector>

// One curve to find on a chart: its colour (0xRRGGBB) and how far a pixel's
// colour may stray from the blend of that colour with the background.
struct CurveColour {
  std::uint32_t m_colour = 0;
  double m_tolerance = 40.0;
};

// A traced curve: one sample a pixel along the x axis, from the first column
// where the curve was found to the last. Samples where it was hidden (under a
// legend, another curve, a gap of a dashed line) are interpolated from the
// found ones on both sides and marked filled.
struct TracedCurve {
  std::vector<double> m_xPosition;  // along the x axis, see AxisMapping
  std::vector<double> m_yPosition;
  std::vector<bool> m_filled;

  bool Empty() const { return m_xPosition.empty(); }
  int FilledCount() const;
};

// Finds curves by their colour on a chart picture of any layout. Each curve
// takes the pixels whose colour blends towards its own colour more closely
// than towards any other curve's; straight lines through the whole chart
// (frame, grid lines of the curve's colour) and blobs off the curve's path
// (legend samples, text) are left out by their shape and by continuity.
class ColourCurveTracer {
 public:
  // picture: rows stored bottom first, as CTraceBitmap holds them.
  ColourCurveTracer(const CTraceBitmap& picture, const AxisMapping& mapping);

  // The picture's most common colour, taken as its background.
  std::uint32_t Background() const { return m_background; }

  // One traced curve for each colour, in the same order; an empty one where
  // the colour was not found.
  std::vector<TracedCurve> Trace(const std::vector<CurveColour>& colours) const;

  // The most common colours of the picture that are neither the background nor
  // greys, most common first: the likely curves, for the user to pick from.
  std::vector<std::uint32_t> DominantColours(int count) const;

 private:
  // A stretch of matching pixels across one column of the chart.
  struct Run {
    double m_from = 0.0;  // pixels along the y axis direction from the column's base point
    double m_to = 0.0;
    double m_centre = 0.0;
  };
  // The runs of one column, and whether a line across the chart (frame, grid)
  // of the curve's colour went through it.
  struct Column {
    std::vector<Run> m_runs;
    bool m_line = false;
  };

  std::uint32_t PixelAt(double x, double y) const;
  std::uint32_t FindBackground() const;
  void ColumnRange(double& first, double& last) const;
  std::vector<std::vector<Column>> CollectRuns(const std::vector<CurveColour>& colours, double first, int count) const;
  static void DropStraightLines(std::vector<Column>& columns);
  TracedCurve Follow(const std::vector<Column>& columns, double first) const;

  const CTraceBitmap& m_picture;
  const AxisMapping& m_mapping;
  std::uint32_t m_background = 0xFFFFFF;
};
