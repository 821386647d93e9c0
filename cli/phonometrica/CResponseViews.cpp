/*
 * Reads the response command's extra-view options and writes those views: group delay, minimum
 * phase, cumulative spectral decay (the waterfall) and spectrogram. Read validates the options and
 * stores the output paths, Plan registers those paths, and Write computes each requested view and
 * writes it. A path ending in .png or .svg becomes a picture through the drawing callbacks; any
 * other path gets text, with "-" meaning standard output.
 */
#include "cli/phonometrica/CResponseViews.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <tuple>

#include "analysis/CCurvePicture.h"
#include "analysis/CGroupDelay.h"
#include "analysis/CResponseBuilder.h"
#include "analysis/CSpectrogram.h"
#include "analysis/CViewText.h"
#include "cli/phonometrica/COptionParser.h"
#include "cli/phonometrica/CResponseDrawing.h"
#include "common/CUtil.h"
#include "common/picture/CFilePlan.h"

namespace {

// The upper bounds that the messages in Read quote: at most 200 slices and a band top of 24000 Hz.
constexpr int32_t kMaxSlices = 200;
constexpr double kTopHz = 24000.0;

bool Fail(std::string& error, const std::string& message) {
  error = message;
  return false;
}

// A picture is never sent to standard output; for a text view, "-" means standard output.
CFileReplace::EDash DashOf(const std::string& path) {
  return CResponseViews::IsPicture(path) ? CFileReplace::EDash::File : CFileReplace::EDash::StandardOutput;
}

// "LO:HI" in Hz, 0 < LO < HI <= 24000.
bool ReadBand(const char* text, CMinimumPhaseOptions& options) {
  double lo = 0.0, hi = 0.0;
  char end = 0;
  // The trailing %c makes sscanf return 3 when anything follows HI, so only an exact "LO:HI" gives
  // 2. "100:2000" passes, while "100:2000x" and "100" are refused.
  if (std::sscanf(text, "%lf:%lf%c", &lo, &hi, &end) != 2) return false;
  if (!(lo > 0.0 && lo < hi && hi <= kTopHz)) return false;
  options.m_fromHz = lo;
  options.m_toHz = hi;
  return true;
}

bool WriteText(const std::string& path, const std::function<bool(FILE*)>& writer, std::string& error) {
  // A failed write with no message from CFileReplace still reports "cannot write PATH".
  return CFileReplace::Write(path, CFileReplace::EDash::StandardOutput, writer, error) ||
         Fail(error, error.empty() ? "cannot write " + path : error);
}

}  // namespace

bool CResponseViews::HasEnding(const std::string& path, const char* ending) {
  const std::size_t size = std::char_traits<char>::length(ending);
  // The path must be longer than the ending and is compared case-insensitively, so "A.PNG" is a
  // picture but ".png" alone is not.
  return path.size() > size && CUtil::CompareNoCase(path.c_str() + path.size() - size, ending) == 0;
}

bool CResponseViews::IsPicture(const std::string& path) { return HasEnding(path, ".png") || HasEnding(path, ".svg"); }

bool CResponseViews::Read(COptionParser& parser, double gateMs, std::string& error) {
  // The "" fallbacks make an absent output an empty path, which is what Any, Plan and Write test
  // for.
  m_groupDelay = parser.Text("--group-delay", "");
  m_minimumPhase = parser.Text("--minimum-phase", "");
  m_csd = parser.Text("--csd", "");
  m_spectrogram = parser.Text("--spectrogram", "");
  m_minimumPhaseOptions.m_gateMs = gateMs;
  if (const char* band = parser.Text("--minimum-phase-band"); band != nullptr && !ReadBand(band, m_minimumPhaseOptions))
    return Fail(error, std::string("--minimum-phase-band wants LO:HI in Hz, 0 < LO < HI <= 24000, not ") + band);
  // The window defaults to the gate when one is set, else to the ungated window. Number then
  // replaces it only when --csd-window was given.
  double window = gateMs > 0.0 ? gateMs : CWaterfallOptions::kUngatedWindowMs;
  double slices = CWaterfallOptions::kSlices, step = 0.0;
  if (!parser.Number("--csd-window", window, window) || !parser.Number("--csd-slices", slices, slices) ||
      !parser.Number("--csd-step", 0.0, step)) {
    return Fail(error, parser.Error());
  }
  if (!(window > 0.0 && window <= CResponseBuilder::kUngatedMs))
    return Fail(error, "--csd-window wants a window from above 0 to 500 ms");
  // The floor test refuses fractions such as 2.5, so the cast below is exact.
  if (!(slices >= 1 && slices <= kMaxSlices && slices == std::floor(slices)))
    return Fail(error, "--csd-slices wants a whole number from 1 to 200");
  // A step of 0 is accepted only when --csd-step was not given at all; an explicit step must be
  // above 0.
  if (parser.Has("--csd-step") && !(step > 0.0)) return Fail(error, "--csd-step wants a time above 0 ms");
  m_waterfall.m_windowMs = window;
  m_waterfall.m_slices = static_cast<int32_t>(slices);
  m_waterfall.m_stepMs = step;
  // Each option is checked on its own above; this also refuses slices and a step that are valid
  // alone but do not fit together in the window.
  if (!CWaterfall::Valid(m_waterfall))
    return Fail(error, "--csd-slices and --csd-step reach past the first three quarters of --csd-window");
  return true;
}

void CResponseViews::Plan(CFilePlan& plan) const {
  const std::tuple<const std::string*, const char*> outputs[] = {{&m_groupDelay, "--group-delay"},
                                                                 {&m_minimumPhase, "--minimum-phase"},
                                                                 {&m_csd, "--csd"},
                                                                 {&m_spectrogram, "--spectrogram"}};
  for (const auto& [path, option] : outputs) {
    if (!path->empty()) plan.Output(*path, option, DashOf(*path));
  }
}

bool CResponseViews::Any() const {
  return !m_groupDelay.empty() || !m_minimumPhase.empty() || !m_csd.empty() || !m_spectrogram.empty();
}

bool CResponseViews::NeedsDrawing() const {
  return IsPicture(m_groupDelay) || IsPicture(m_minimumPhase) || IsPicture(m_csd) || IsPicture(m_spectrogram);
}

bool CResponseViews::Write(const CDeconvolution& d, const CResponse& response, double gateMs,
                           const CCalibrationPoints* calibration, const std::string& title,
                           const CResponseDrawing* drawing, std::string& error) const {
  std::optional<CGroupDelay> delay;
  std::optional<CMinimumPhase> phase;
  // A group delay picture shows the minimum-phase and excess delays too.
  if (!m_groupDelay.empty() || !m_minimumPhase.empty()) delay.emplace(d, response.m_frequency, gateMs);
  // Whenever phase is wanted, m_groupDelay or m_minimumPhase is non-empty, so delay was built
  // above and *delay is valid.
  if (!m_minimumPhase.empty() || IsPicture(m_groupDelay)) phase.emplace(d, response, *delay, m_minimumPhaseOptions);
  if (!m_groupDelay.empty()) {
    if (IsPicture(m_groupDelay)) {
      const CCurvePicture picture{title + ": group delay from the peak",
                                  "ms",
                                  response.m_frequency,
                                  {{"group delay", phase->GroupDelayMs()},
                                   {"minimum-phase group delay", phase->MinimumDelayMs()},
                                   {"excess group delay", phase->ExcessDelayMs()}}};
      // drawing is dereferenced only for picture paths, so it must be non-null whenever
      // NeedsDrawing is true.
      if (!drawing->m_plotCurves(picture, m_groupDelay, error)) return false;
    } else if (!WriteText(
                   m_groupDelay, [&](FILE* f) { return CViewText::WriteGroupDelay(f, *delay); }, error)) {
      return false;
    }
  }
  if (!m_minimumPhase.empty()) {
    if (IsPicture(m_minimumPhase)) {
      const CCurvePicture picture{title + ": phase, minimum phase and excess phase",
                                  "deg",
                                  response.m_frequency,
                                  {{"phase", phase->PhaseDeg()},
                                   {"minimum phase", phase->MinimumPhaseDeg()},
                                   {"excess phase", phase->ExcessPhaseDeg()}}};
      if (!drawing->m_plotCurves(picture, m_minimumPhase, error)) return false;
    } else if (!WriteText(
                   m_minimumPhase, [&](FILE* f) { return CViewText::WriteMinimumPhase(f, *phase); }, error)) {
      return false;
    }
  }
  // Shared by the two time-frequency views: a picture goes to the drawing callback, text to
  // CViewText under the view's name.
  const auto writeMap = [&](const std::string& path, const CTimeFrequency& view, CViewPlot::EStyle style,
                            const char* what) {
    if (IsPicture(path)) return drawing->m_plotTimeFrequency(view, style, title + ": " + what, path, error);
    return WriteText(
        path, [&](FILE* f) { return CViewText::WriteTimeFrequency(f, what, view); }, error);
  };
  if (!m_csd.empty()) {
    // A copy, so the const Write can attach the calibration without changing m_waterfall.
    CWaterfallOptions options = m_waterfall;
    options.m_calibration = calibration;
    if (!writeMap(m_csd, CWaterfall::Compute(d, response.m_frequency, options), CViewPlot::EStyle::Waterfall,
                  "cumulative spectral decay"))
      return false;
  }
  // The views are written in a fixed order, and the first failure returns at once, so later
  // outputs are not written.
  if (!m_spectrogram.empty() &&
      !writeMap(m_spectrogram, CSpectrogram::Compute(d, response.m_frequency, gateMs, calibration),
                CViewPlot::EStyle::Spectrogram, "spectrogram of the impulse response")) {
    return false;
  }
  return true;
}
