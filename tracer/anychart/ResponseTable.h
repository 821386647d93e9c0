#pragma once

#include "tracer/anychart/AxisMapping.h"
#include "tracer/anychart/ColourCurveTracer.h"

#include <string>
#include <vector>

// Traced curves read at a common list of frequencies, ready to be written.
struct ResponseTable {
  struct Curve {
    std::string m_name;
    std::vector<double> m_value;  // NaN where the curve was not traced
    std::vector<double> m_phase;  // degrees; empty when none was computed
  };
  std::vector<double> m_frequency;
  std::vector<Curve> m_curves;
  bool m_logValues = false;  // values on a logarithmic axis (impedance in ohms)

  // The lowest and highest frequency any of the curves was traced at.
  static bool TracedRange(const std::vector<TracedCurve>& curves, const AxisMapping& mapping, double& low,
                          double& high);
  // A curve's values at the frequencies: interpolated between its samples on
  // the chart's own scales, NaN outside what was traced.
  static std::vector<double> Sample(const TracedCurve& curve, const AxisMapping& mapping,
                                    const std::vector<double>& frequencies);
  // Fills each curve's phase with the minimum phase of its values; the
  // frequencies where it holds are returned.
  void AddMinimumPhase(double& validLow, double& validHigh);
};
