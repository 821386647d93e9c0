/*
 * Wraps sweep deconvolution for the response command. Deconvolve runs CSweepSeries on the
 * channels, estimates clock drift, and when asked reruns the whole deconvolution on
 * drift-corrected copies, so the stored results are those of the last successful run. Notes and
 * Summary turn the reference delay and the averaging into text, and Intruder checks a recording
 * for other sweeps sounding along with its own. Run reports every failure on stderr itself, so the
 * callers only return false.
 */
#include "cli/phonometrica/CRecordingResponse.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "analysis/CClockDrift.h"
#include "analysis/CResponseAverage.h"
#include "analysis/SweepIntegrity.h"

namespace {

constexpr double kMsPerSecond = 1000.0;
// A delay below this many samples is no rounding of zero.
constexpr double kSwappedSamples = 1.0;

// Every format gets three doubles; the ones a format has no place for are ignored. Output longer
// than 159 characters is cut off.
std::string Format(const char* format, double a, double b = 0.0, double c = 0.0) {
  char text[160];
  std::snprintf(text, sizeof text, format, a, b, c);
  return text;
}

}  // namespace

bool CRecordingResponse::Run(const char* command, const std::string& title, const CRecordingChannels& in, double fMin,
                             double fMax) {
  if (CSweepSeries::Deconvolve(in.m_microphone, in.m_reference, in.m_count, fMin, fMax, in.m_sweeps, m_series)) {
    CSweepSeries::Combine(m_series, m_result);
    return true;
  }
  std::string where;
  // The 1-based sweep number is named only when the sweep count is not exactly one and the failure
  // is past the first sweep: a failed index 2 reads "sweep 3: ".
  if (in.m_sweeps != 1 && m_series.m_failedSweep > 0)
    where += "sweep " + std::to_string(m_series.m_failedSweep + 1) + ": ";
  if (m_series.m_failedOnReference) where += "the reference channel: ";
  std::fprintf(stderr, "phonometrica-cli %s: %s: %s%s\n", command, title.c_str(), where.c_str(),
               CAnalysisError::Describe(m_series.m_error, m_series.m_clippedSamples).c_str());
  return false;
}

bool CRecordingResponse::Deconvolve(const char* command, const std::string& title, const CRecordingChannels& in,
                                    double fMin, double fMax, bool correctDrift) {
  if (!Run(command, title, in, fMin, fMax)) return false;
  // The drift is estimated from the original microphone channel, using the first arrival found by
  // the first run.
  m_driftPpm = CClockDrift::EstimatePpm(in.m_microphone, in.m_count, m_series.m_firstArrival);
  m_corrected = correctDrift && std::isfinite(m_driftPpm);
  if (m_corrected) {
    // Both channels come through the one capture clock.
    const std::vector<int16_t> microphone = CClockDrift::Correct(in.m_microphone, in.m_count, m_driftPpm);
    std::vector<int16_t> reference;
    if (in.m_reference != nullptr) reference = CClockDrift::Correct(in.m_reference, in.m_count, m_driftPpm);
    CRecordingChannels corrected = in;
    corrected.m_microphone = microphone.data();
    corrected.m_reference = in.m_reference != nullptr ? reference.data() : nullptr;
    // The corrected length can differ from the input's, so the count is taken from the microphone
    // copy. The second Run overwrites m_series and m_result.
    corrected.m_count = static_cast<int32_t>(microphone.size());
    if (!Run(command, title, corrected, fMin, fMax)) return false;
  }
  // The noise-floor drop is measured only when there are several aligned sweeps; otherwise it
  // keeps its earlier value, 0 on a new object.
  if (m_series.m_sweeps.size() > 1 && m_series.m_alignment != EAlignment::None)
    m_floorDropDb = CResponseAverage::NoiseFloorDropDb(m_series.m_sweeps, m_result);
  return true;
}

std::vector<std::string> CRecordingResponse::Notes() const {
  std::vector<std::string> notes;
  const double delay = m_result.m_referenceDelay;
  // NaN means there was no reference channel to measure a delay from, so no delay note is written.
  if (!std::isnan(delay)) {
    // The delay is in samples. Dividing by the rate gives seconds, which are shown as milliseconds
    // and as a distance at 343 m/s: a delay of kRate/1000 samples reads 1.000 ms and 0.343 m.
    const double seconds = delay / CDeconvolution::kRate;
    notes.push_back(Format("delay from the reference channel to the microphone: %.3f ms, %.3f m at 343 m/s",
                           seconds * kMsPerSecond, seconds * kSoundSpeed) +
                    Format(" (%.2f samples); the phase is taken %.0f samples after the reference", delay,
                           static_cast<double>(m_result.m_delay)));
  }
  const size_t sweeps = m_series.m_sweeps.size();
  if (sweeps > 1) {
    notes.push_back(std::to_string(sweeps) + " sweeps, " + CResponseAverage::Describe(m_series.m_alignment) +
                    Format(": the impulse response's noise floor %.1f dB lower", m_floorDropDb));
  }
  return notes;
}

std::string CRecordingResponse::Summary() const {
  std::string text;
  const double delay = m_result.m_referenceDelay;
  if (!std::isnan(delay)) {
    const double seconds = delay / CDeconvolution::kRate;
    text += Format(", delay from the reference %.3f ms (%.3f m)", seconds * kMsPerSecond, seconds * kSoundSpeed);
    // Sound cannot reach the microphone before the output sends it.
    if (delay < -kSwappedSamples) text += " (negative: the channels look swapped)";
  }
  if (m_series.m_sweeps.size() > 1) {
    text += ", " + std::to_string(m_series.m_sweeps.size()) + " sweeps averaged" +
            Format(": noise floor %.1f dB lower", m_floorDropDb);
  }
  return text;
}

std::string CRecordingResponse::Intruder(const CRecordingChannels& in, double fMin, double fMax) const {
  // Counted sweeps are those the recording was taken to hold; its tag may name more.
  const auto sweeps =
      std::max(in.m_tagged, in.m_sweeps > 0 ? in.m_sweeps : static_cast<int32_t>(m_series.m_sweeps.size()));
  return SweepIntegrity::Describe(SweepIntegrity::Examine(in.m_microphone, in.m_count, fMin, fMax, sweeps));
}
