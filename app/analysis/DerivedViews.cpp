/*
 * Computes one derived view from the measurements' deconvolutions and response frequencies: group
 * delay, minimum and excess phase, cumulative spectral decay or a spectrogram. Compute picks the
 * maker by kind from a table, and each maker fills the output's title and either its line series
 * or its colour map, and captures the view's text form into m_csv. Group delay draws every
 * measurement but writes the text only for the first; the other views use only the first
 * measurement. An input with no measurements gives an empty output.
 */
#include "app/analysis/DerivedViews.h"

#include "analysis/CGroupDelay.h"
#include "analysis/CSonogram.h"
#include "analysis/CViewText.h"
#include "analysis/CWaterfall.h"
#include "app/analysis/AnalysisExport.h"

#include <algorithm>
#include <cmath>

namespace {

using Input = DerivedViews::Input;
using Output = DerivedViews::Output;

const QColor kMinimumColour(0, 150, 70), kExcessColour(220, 50, 32), kDelayColour(150, 60, 180);

// The highest finite level of a view, or 0 when it holds none.
double TopOf(const std::vector<std::vector<double>>& levels) {
  // For example, rows {-inf, 3} and {5} give 5, and rows holding only non-finite values give 0.
  double top = -INFINITY;
  for (const std::vector<double>& row : levels)
    for (const double v : row)
      if (std::isfinite(v)) top = std::max(top, v);
  return std::isfinite(top) ? top : 0.0;
}

void GroupDelay(const Input& in, Output& out) {
  out.m_title = "Group delay from the impulse response's peak";
  for (size_t i = 0; i < in.m_measurements.size(); ++i) {
    const DerivedViews::Measurement& m = in.m_measurements[i];
    const CGroupDelay delay(*m.m_deconvolution, m.m_response.m_frequency, in.m_gateMs);
    out.m_series.push_back({m.m_name, m.m_colour, delay.Frequency(), delay.DelayMs()});
    // Only the first measurement's delay goes into the text output.
    if (i == 0) AnalysisExport::Capture([&](FILE* f) { return CViewText::WriteGroupDelay(f, delay); }, out.m_csv);
  }
}

void MinimumPhase(const Input& in, Output& out) {
  // Compute guarantees at least one measurement, so front() is safe here.
  const DerivedViews::Measurement& m = in.m_measurements.front();
  const CGroupDelay delay(*m.m_deconvolution, m.m_response.m_frequency, in.m_gateMs);
  const CMinimumPhase phase(*m.m_deconvolution, m.m_response, delay, {in.m_gateMs, in.m_bandFromHz, in.m_bandToHz});
  out.m_title = QString("%1: minimum phase from the level over %2 to %3 Hz")
                    .arg(m.m_name)
                    .arg(phase.FromHz(), 0, 'f', 0)
                    .arg(phase.ToHz(), 0, 'f', 0);
  const std::vector<double>& f = phase.Frequency();
  out.m_series.push_back({"Phase", m.m_colour, f, phase.PhaseDeg()});
  out.m_series.push_back({"Minimum phase", kMinimumColour, f, phase.MinimumPhaseDeg()});
  out.m_series.push_back({"Excess phase", kExcessColour, f, phase.ExcessPhaseDeg()});
  PlotSeries excess{"Excess group delay", kDelayColour, f, phase.ExcessDelayMs()};
  excess.m_rightAxis = true;
  excess.m_dashed = true;
  out.m_series.push_back(std::move(excess));
  AnalysisExport::Capture([&](FILE* stream) { return CViewText::WriteMinimumPhase(stream, phase); }, out.m_csv);
}

void Decay(const Input& in, Output& out) {
  const DerivedViews::Measurement& m = in.m_measurements.front();
  CWaterfallOptions options;
  // A gate of 0 means ungated, which uses the waterfall's own ungated window length.
  options.m_windowMs = in.m_gateMs > 0.0 ? in.m_gateMs : CWaterfallOptions::kUngatedWindowMs;
  options.m_calibration = m.m_calibration.get();
  const CTimeFrequency view = CWaterfall::Compute(*m.m_deconvolution, m.m_response.m_frequency, options);
  out.m_title = QString("%1: cumulative spectral decay, %2").arg(m.m_name, QString::fromStdString(view.Window()));
  // Levels below the floor are raised to it so the plot spans kDecaySpanDb below the top; with a
  // top of 90 dB the floor is 90 dB minus that span.
  const double floor = TopOf(view.LevelDb()) - DerivedViews::kDecaySpanDb;
  const size_t slices = view.TimesMs().size();
  for (size_t t = 0; t < slices; ++t) {
    // Later slices lighter, the first in the measurement's own colour.
    const double share = slices > 1 ? static_cast<double>(t) / static_cast<double>(slices - 1) : 0.0;
    // Qt gives a hue of -1 for achromatic colours, which is replaced by 0.
    const QColor c = QColor::fromHsvF(m.m_colour.hsvHueF() < 0 ? 0 : m.m_colour.hsvHueF(),
                                      m.m_colour.hsvSaturationF() * (1.0 - 0.75 * share), m.m_colour.valueF());
    PlotSeries s{QString("%1 ms").arg(view.TimesMs()[t], 0, 'f', 2), c, view.Frequency(), view.LevelDb()[t]};
    for (double& v : s.m_y)
      v = std::isfinite(v) ? std::max(v, floor) : v;
    // Only the first and last slices appear in the legend and the readout.
    s.m_inLegend = t == 0 || t + 1 == slices;
    s.m_inReadout = s.m_inLegend;
    out.m_series.push_back(std::move(s));
  }
  AnalysisExport::Capture([&](FILE* f) { return CViewText::WriteTimeFrequency(f, "cumulative spectral decay", view); },
                          out.m_csv);
}

void Spectrogram(const Input& in, Output& out) {
  const DerivedViews::Measurement& m = in.m_measurements.front();
  const CTimeFrequency view =
      CSonogram::Compute(*m.m_deconvolution, m.m_response.m_frequency, in.m_gateMs, m.m_calibration.get());
  out.m_title = QString("%1: spectrogram, %2").arg(m.m_name, QString::fromStdString(view.Window()));
  // The map holds the frequencies, slice times and levels, then the top level and the span below
  // it that the colours cover.
  out.m_map = {view.Frequency(), view.TimesMs(), view.LevelDb(), TopOf(view.LevelDb()),
               DerivedViews::kSpectrogramSpanDb};
  AnalysisExport::Capture(
      [&](FILE* f) { return CViewText::WriteTimeFrequency(f, "spectrogram of the impulse response", view); },
      out.m_csv);
}

}  // namespace

DerivedViews::Output DerivedViews::Compute(const Input& input) {
  Output out;
  // In the order of EKind.
  constexpr void (*kMakers[])(const Input&, Output&) = {GroupDelay, MinimumPhase, Decay, Spectrogram};
  if (!input.m_measurements.empty()) kMakers[static_cast<size_t>(input.m_kind)](input, out);
  return out;
}
