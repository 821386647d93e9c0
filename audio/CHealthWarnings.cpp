/*
 * Turns a CMeasurementHealth's counts into one-line warnings. Each response point is placed in
 * time, at kBlockLength / kRate seconds per point, and in frequency, through
 * ResponseCurve::PointFrequency over the sweep's range. Dropout hands over to Cut once the sound
 * has stopped for good. Cut in turn hands over to CutAt, which leaves the cut's own silence out of
 * the dropout count. Dropout, Cut and Clipping return an empty string when there is nothing to
 * report.
 */
#include "audio/CHealthWarnings.h"

#include <cmath>
#include <cstdio>

#include "audio/CMeasurementHealth.h"
#include "audio/MeasurementCore.h"
#include "audio/MeasurementSignal.h"
#include "curve/ResponseCurve.h"

namespace {

constexpr double kPointSeconds = static_cast<double>(MeasurementCore::kBlockLength) / MeasurementSignal::kRate;
constexpr double kKilo = 1000.0;

std::string Hertz(double f) {
  char text[32];
  // Below 1 kHz the frequency is shown in whole hertz ("850 Hz"); from 1 kHz up it is shown with
  // one decimal in kilohertz ("1.2 kHz").
  if (f < kKilo) {
    std::snprintf(text, sizeof text, "%.0f Hz", f);
  } else {
    std::snprintf(text, sizeof text, "%.1f kHz", f / kKilo);
  }
  return text;
}

}  // namespace

// At 0.02 s per point, point 160 lands at 3.2 s. Points are not clamped here, unlike in
// PointFrequency.
double CHealthWarnings::PointSeconds(int32_t point) { return point * kPointSeconds; }

std::string CHealthWarnings::When(int32_t point, double fMin, double fMax) {
  char text[64];
  std::snprintf(text, sizeof text, "%.1f s (\u2248 %s)", PointSeconds(point),
                Hertz(PointFrequency(fMin, fMax, point)).c_str());
  return text;
}

double CHealthWarnings::PointFrequency(double fMin, double fMax, int32_t point) {
  const int32_t steps = ResponseCurve::kMaxPoints - 1;
  // The point is clamped into the curve's range, so kNoPoint or a negative point reads as the
  // start frequency and a point past the end reads as the last one.
  const int32_t k = point < 0 ? 0 : (point > steps ? steps : point);
  return ResponseCurve::PointFrequency(fMin, fMax, k);
}

std::string CHealthWarnings::Dropout(const CMeasurementHealth& health, double fMin, double fMax) {
  const int32_t count = health.Dropouts();
  if (count == 0) {
    return {};
  }
  if (health.CutPoint() != CMeasurementHealth::kNoPoint) {
    return Cut(health, fMin, fMax, "");
  }
  // For example, three dropouts without a cut read "Audio dropout at 3.2 s (≈ 850 Hz) and 2 more:
  // repeat the measurement".
  std::string warning = "Audio dropout at " + When(health.FirstDropoutPoint(), fMin, fMax);
  if (count > 1) {
    warning += " and " + std::to_string(count - 1) + " more";
  }
  return warning + ": repeat the measurement";
}

std::string CHealthWarnings::Cut(const CMeasurementHealth& health, double fMin, double fMax,
                                 const std::string& goneOutput) {
  const int32_t point = health.CutPoint();
  if (point == CMeasurementHealth::kNoPoint) {
    return {};
  }
  // The cut's silence counts as one dropout; any other came before it.
  return CutAt(point, health.Dropouts() - 1, fMin, fMax, goneOutput);
}

std::string CHealthWarnings::CutAt(int32_t point, int32_t earlierDropouts, double fMin, double fMax,
                                   const std::string& goneOutput) {
  // With no output named, the text says the sound stopped; otherwise it names the output device as
  // the cause.
  std::string cut = goneOutput.empty()
                        ? "The sound stopped at " + When(point, fMin, fMax) + " and did not come back"
                        : "The output device \"" + goneOutput + "\" went away at " + When(point, fMin, fMax);
  cut += ": the measurement was cut there";
  if (earlierDropouts > 0) {
    // For example, 1 gives ", after 1 audio dropout" and 2 gives ", after 2 audio dropouts".
    cut += ", after " + std::to_string(earlierDropouts) + (earlierDropouts == 1 ? " audio dropout" : " audio dropouts");
  }
  return cut;
}

std::string CHealthWarnings::Clipping(const CMeasurementHealth& health, double fMin, double fMax) {
  if (health.ClippedSamples() == 0) {
    return {};
  }
  const std::string from = Hertz(PointFrequency(fMin, fMax, health.FirstClippedPoint()));
  const std::string to = Hertz(PointFrequency(fMin, fMax, health.LastClippedPoint()));
  // The formatted texts are compared, so clipping at two points that round to the same frequency
  // reads as "at" one frequency.
  const std::string range = from == to ? "at " + from : "from " + from + " to " + to;
  return "Input clipped " + range + " (" + std::to_string(health.ClippedSamples()) +
         " samples): lower the input gain or the output level";
}
