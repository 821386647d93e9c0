#pragma once

#include "tracer/anychart/ColourCurveTracer.h"

#include <cstddef>
#include <vector>

// Hand edits of a traced curve, all in positions along the axes (see
// AxisMapping): a point dragged up or down, a stretch erased, a stretch drawn
// anew. A sample set by hand is never marked filled; an erased stretch inside
// the curve is filled by a straight line between its ends, and marked so.
namespace CurveEdit {

struct Point {
  double m_x = 0.0;
  double m_y = 0.0;
};

// The sample nearest to a point, measured in picture pixels through the axes'
// lengths; `reach` pixels at most. -1 when none is that close.
long Nearest(const TracedCurve& curve, Point at, double xAxisLength, double yAxisLength, double reach);

// `original` with its sample `index` moved to yPosition; the samples within
// `reach` (x position units) on each side follow it less the further they are,
// so that the curve stays smooth.
TracedCurve Dragged(const TracedCurve& original, std::size_t index, double yPosition, double reach);

// Takes out the samples between two x positions (either order): those inside
// the curve are refilled by a straight line between the samples on both sides
// and marked filled; those at either end of the curve are dropped.
void Erase(TracedCurve& curve, double fromX, double toX);

// Replaces the samples under a stroke drawn by hand (its points in the order
// drawn) by the stroke read at the curve's sample spacing `step`; the curve
// grows where the stroke goes past its ends. A stroke that goes back on itself
// counts by its last pass.
void Redraw(TracedCurve& curve, const std::vector<Point>& stroke, double step);

}  // namespace CurveEdit
