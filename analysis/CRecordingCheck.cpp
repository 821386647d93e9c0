#include "analysis/CRecordingCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "analysis/CSweepDeconvolver.h"
#include "analysis/SweepIntegrity.h"
#include "audio/ChordDetector.h"
#include "audio/MeasurementCore.h"
#include "audio/MeasurementSignal.h"
#include "curve/ResponseCurve.h"

namespace {

constexpr double kFullScale = 32768.0;
constexpr double kRate = MeasurementSignal::kRate;

// Where the core's chord detector fires on these samples, as a replay feeds
// them (each sample scaled to the core's 32-bit frames); -1 when it never does.
// The replay's first block starts kReplayBlockPhase frames before the
// recording, on the core's silent ring: the detector learns from that silence
// first, and a recording that starts quiet may tip it into firing on noise.
int64_t TriggerOf(const int16_t* samples, int32_t count) {
  constexpr double kReplayScale = MeasurementCore::kReplayScale;
  ChordDetector detector;
  detector.Reset();
  for (int32_t i = 0; i < MeasurementCore::kReplayBlockPhase; ++i)
    detector.Step(0.0);
  for (int32_t i = 0; i < count; ++i)
    if (detector.Step(samples[i] * kReplayScale)) return i;
  return -1;
}

double MeanOf(const int16_t* samples, int64_t count) {
  int64_t sum = 0;
  for (int64_t i = 0; i < count; ++i)
    sum += samples[i];
  return count > 0 ? static_cast<double>(sum) / static_cast<double>(count) : 0.0;
}

// Samples at full scale next to another of the same sign: a flattened top. A
// lone sample that reaches full scale is a peak that just touches it.
int32_t FlattenedSamples(const int16_t* samples, int32_t count) {
  constexpr int kRail = 32767;
  const auto atRail = [&](int32_t i) { return samples[i] >= kRail ? 1 : samples[i] <= -kRail ? -1 : 0; };
  int32_t flattened = 0;
  for (int32_t i = 0; i < count; ++i) {
    const int rail = atRail(i);
    if (rail != 0 && ((i > 0 && atRail(i - 1) == rail) || (i + 1 < count && atRail(i + 1) == rail))) ++flattened;
  }
  return flattened;
}

std::string Format(const char* format, double a, double b = 0.0, double c = 0.0) {
  char text[256];
  std::snprintf(text, sizeof text, format, a, b, c);
  return text;
}

}  // namespace

CRecordingFindings CRecordingCheck::Examine(const int16_t* samples, int32_t count, double fMin, double fMax) {
  CRecordingFindings findings;
  CSweepLocation sweep;
  findings.m_error = CSweepDeconvolver::Locate(samples, count, fMin, fMax, sweep);
  findings.m_clippedSamples = sweep.m_clippedSamples;
  if (findings.m_error != EAnalysisError::None) return findings;
  findings.m_flattened = FlattenedSamples(samples, count);
  findings.m_fTop = sweep.m_fTop;
  // The chord lies before the sweep part as the signal has it.
  findings.m_chordStart = sweep.m_start - MeasurementSignal::kSweepPartStart + MeasurementSignal::kSilenceLength;
  findings.m_trigger = TriggerOf(samples, count);
  // Before the chord the input holds its noise and its own offset alone (the
  // sweep's low-frequency periods are not balanced, so they are left out).
  const int64_t quiet = std::min<int64_t>(findings.m_chordStart - kEarlyTrigger, count);
  if (quiet >= kMinQuietLength) findings.m_dcOffset = MeanOf(samples, quiet);
  findings.m_intruder = SweepIntegrity::Describe(SweepIntegrity::Examine(samples, count, fMin, fMax, 1));
  return findings;
}

std::string CRecordingCheck::ReplayRefusal(const CRecordingFindings& findings) {
  if (findings.m_error != EAnalysisError::None)
    return CAnalysisError::Describe(findings.m_error, findings.m_clippedSamples);
  if (findings.m_trigger < 0)
    return "the chord that announces the sweep is not detected in the recording, the replay would give no curve";
  if (findings.m_trigger < findings.m_chordStart - kEarlyTrigger) {
    return Format(
        "the replay would start the sweep at %.2f s, on noise, before the chord at %.2f s: the start of the recording "
        "is quieter than what follows (digital silence added or its beginning zeroed), the curve would be wrong",
        findings.m_trigger / kRate, findings.m_chordStart / kRate);
  }
  return {};
}

std::vector<std::string> CRecordingCheck::ReplayWarnings(const CRecordingFindings& findings, const double* levels,
                                                         int32_t count, double fMin, double fMax) {
  std::vector<std::string> warnings;
  if (!findings.m_intruder.empty()) warnings.push_back(findings.m_intruder);
  if (findings.m_flattened > 0) {
    warnings.push_back(std::to_string(findings.m_flattened) +
                       " samples of the recording are flattened at full scale (clipped): the curve may read low where "
                       "they lie");
  }
  // A block's level is its peak: a DC offset adds to the peak of the quiet blocks most.
  const double dc = std::fabs(findings.m_dcOffset);
  double worst = 0.0;
  int32_t worstPoint = -1;
  int32_t moved = 0;
  // Points whose block holds only zeros once the sweep has sounded: the
  // recording is damaged there (the first points, before the sweep, may be
  // silent in a clean one).
  int32_t silent = 0;
  int32_t firstSilent = -1;
  bool sounded = false;
  for (int32_t k = 0; k < count; ++k) {
    const double peak = std::pow(10.0, levels[k] / 20.0) * kFullScale;
    if (peak < 1.0) {
      if (sounded && silent++ == 0) firstSilent = k;
      continue;
    }
    sounded = true;
    if (dc == 0.0) continue;
    const double lift = peak > dc ? 20.0 * std::log10(peak / (peak - dc)) : HUGE_VAL;
    if (lift > kDcToleranceDb) ++moved;
    if (lift > worst) {
      worst = lift;
      worstPoint = k;
    }
  }
  if (moved > 0) {
    const double at = ResponseCurve::PointFrequency(fMin, fMax, worstPoint);
    warnings.push_back(Format("the recording has a DC offset of %.0f (%.2f%% of full scale): ", findings.m_dcOffset,
                              100.0 * dc / kFullScale) +
                       std::to_string(moved) + " points read more than " + Format("%.1f dB high, ", kDcToleranceDb) +
                       (std::isfinite(worst) ? Format("%.1f dB at %.0f Hz", worst, at)
                                             : Format("the offset outweighs the sweep at %.0f Hz", at)));
  }
  if (silent > 0) {
    warnings.push_back(
        Format("%.0f points of the curve are digital silence, the first at %.0f Hz: the recording holds "
               "only zeros where the sweep should be (damaged or cut), the curve is wrong there",
               silent, ResponseCurve::PointFrequency(fMin, fMax, firstSilent)));
  }
  if (count > 0 && count < ResponseCurve::kMaxPoints) {
    warnings.push_back(Format("the recording ends before the sweep does: %.0f of %.0f points, up to %.0f Hz", count,
                              ResponseCurve::kMaxPoints, ResponseCurve::PointFrequency(fMin, fMax, count - 1)));
  }
  return warnings;
}
