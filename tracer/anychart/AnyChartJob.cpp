/*
 * Runs one chart from picture to table. Run checks the axis calibration, traces one curve per
 * requested colour through the axis mapping and stops at the first colour not found. MakeTable
 * then picks the output frequencies, samples every curve at them into m_table and gathers notes
 * for the user. MakeTable can also be called alone on curves already in m_curves, so it checks the
 * calibration itself.
 */
#include "tracer/anychart/AnyChartJob.h"

#include "tracer/anychart/FrequencyGrid.h"

#include <cmath>
#include <cstdio>
#include <memory>

namespace {
constexpr int kDominantColoursNamed = 4;
}  // namespace

std::string AnyChartJob::ColourName(std::uint32_t colour) {
  char text[16];
  // Only the low 24 bits are printed, as six hex digits: 0xFF123456 becomes "#123456".
  std::snprintf(text, sizeof text, "#%06x", colour & 0xFFFFFFu);
  return text;
}

std::string AnyChartJob::NameOf(std::size_t curve) const {
  // A name given as an empty string also falls back to the colour.
  if (curve < m_names.size() && !m_names[curve].empty()) return m_names[curve];
  return ColourName(m_colours[curve].m_colour);
}

bool AnyChartJob::Run(const CTraceBitmap& picture, std::string& error) {
  const std::string problem = AxisMapping::Problem(m_calibration);
  if (!problem.empty()) {
    error = "the axes cannot be used: " + problem;
    return false;
  }
  const AxisMapping mapping(m_calibration);
  const ColourCurveTracer tracer(picture, mapping);
  m_curves = tracer.Trace(m_colours);
  for (std::size_t k = 0; k < m_curves.size(); ++k) {
    if (!m_curves[k].Empty()) continue;
    error = "no curve of colour " + ColourName(m_colours[k].m_colour) + " found";
    // The picture's most common colours are listed so the user can pick a colour that is actually
    // present.
    const std::vector<std::uint32_t> seen = tracer.DominantColours(kDominantColoursNamed);
    if (!seen.empty()) {
      error += "; the picture's main colours are";
      for (std::uint32_t colour : seen)
        error += " " + ColourName(colour);
    }
    return false;
  }
  return MakeTable(error);
}

bool AnyChartJob::MakeTable(std::string& error) {
  const std::string problem = AxisMapping::Problem(m_calibration);
  if (!problem.empty()) {
    error = "the axes cannot be used: " + problem;
    return false;
  }
  const AxisMapping mapping(m_calibration);
  double low = 0.0;
  double high = 0.0;
  if (!ResponseTable::TracedRange(m_curves, mapping, low, high)) {
    error = "the traced curves span no frequency range";
    return false;
  }
  m_table = ResponseTable{};
  m_table.m_logValues = m_calibration.m_logY;
  // An explicit grid wins over a point count, which wins over points per octave; the latter two
  // span the traced range low..high.
  if (!m_grid.m_frequencies.empty())
    m_table.m_frequency = m_grid.m_frequencies;
  else if (m_grid.m_pointCount > 0)
    m_table.m_frequency = FrequencyGrid::FixedCount(m_grid.m_pointCount, low, high);
  else
    m_table.m_frequency = FrequencyGrid::PointsPerOctave(m_grid.m_pointsPerOctave, low, high);
  // Cleared here, like m_table above, so that calling MakeTable again does not add to the last
  // results.
  m_notes.clear();
  bool anyValue = false;
  for (std::size_t k = 0; k < m_curves.size(); ++k) {
    ResponseTable::Curve curve;
    curve.m_name = NameOf(k);
    curve.m_value = ResponseTable::Sample(m_curves[k], mapping, m_table.m_frequency);
    // A NaN sample means no value at that frequency; the table fails only when every sample of
    // every curve is NaN.
    for (double value : curve.m_value)
      anyValue = anyValue || !std::isnan(value);
    const int filled = m_curves[k].FilledCount();
    // A curve with 5 filled columns gets no note; one with 6 gets a note naming it.
    if (filled > kFewFilledColumns)
      m_notes.push_back(curve.m_name + ": " + std::to_string(filled) + " of " +
                        std::to_string(m_curves[k].m_filled.size()) +
                        " columns were hidden and are filled by interpolation");
    m_table.m_curves.push_back(std::move(curve));
  }
  if (!anyValue) {
    error = "no frequency of the grid lies within the traced curves";
    return false;
  }
  if (m_minimumPhase) {
    m_table.AddMinimumPhase(m_phaseLow, m_phaseHigh);
    char band[128];
    std::snprintf(band, sizeof band, "minimum phase from the traced level, valid from %.0f Hz to %.0f Hz", m_phaseLow,
                  m_phaseHigh);
    m_notes.emplace_back(band);
  }
  return true;
}
