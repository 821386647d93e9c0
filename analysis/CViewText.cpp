/*
 * Writes each view as comma-separated text to an open stream: a '#' line describing it, a header
 * row, then one row per frequency. No writer closes or flushes the stream. The result reflects the
 * stream's error flag after all the writes, so a failure anywhere in the file shows up as false.
 */
#include "analysis/CViewText.h"

#include "analysis/CGroupDelay.h"
#include "analysis/CMinimumPhase.h"
#include "analysis/CTimeFrequency.h"

namespace {

// ferror's flag stays set once raised, so this reports any failed write since the stream was
// opened or cleared.
bool Ended(FILE* stream) { return std::ferror(stream) == 0; }

}  // namespace

bool CViewText::WriteGroupDelay(FILE* stream, const CGroupDelay& delay) {
  std::fprintf(stream, "# group delay from the impulse response's peak\nfrequency_hz,group_delay_ms\n");
  // DelayMs is read at each index of Frequency, so it must be at least as long.
  for (size_t i = 0; i < delay.Frequency().size(); ++i)
    std::fprintf(stream, "%.6f,%.6f\n", delay.Frequency()[i], delay.DelayMs()[i]);
  return Ended(stream);
}

bool CViewText::WriteMinimumPhase(FILE* stream, const CMinimumPhase& p) {
  std::fprintf(stream,
               "# minimum phase from the level from %.6g to %.6g Hz, extended by %.2f dB/octave below and %.2f "
               "dB/octave above; delays from the impulse response's peak\n",
               p.FromHz(), p.ToHz(), p.LowSlopeDb(), p.HighSlopeDb());
  std::fprintf(stream,
               "frequency_hz,phase_deg,minimum_phase_deg,excess_phase_deg,group_delay_ms,minimum_phase_group_delay_ms,"
               "excess_group_delay_ms\n");
  for (size_t i = 0; i < p.Frequency().size(); ++i) {
    std::fprintf(stream, "%.6f,%.4f,%.4f,%.4f,%.6f,%.6f,%.6f\n", p.Frequency()[i], p.PhaseDeg()[i],
                 p.MinimumPhaseDeg()[i], p.ExcessPhaseDeg()[i], p.GroupDelayMs()[i], p.MinimumDelayMs()[i],
                 p.ExcessDelayMs()[i]);
  }
  return Ended(stream);
}

bool CViewText::WriteTimeFrequency(FILE* stream, const char* what, const CTimeFrequency& v) {
  // The '#' line holds the caller's name for the view and the view's own window description.
  std::fprintf(stream, "# %s in dB; %s\nfrequency_hz", what, v.Window().c_str());
  for (const double t : v.TimesMs())
    std::fprintf(stream, ",%.3f_ms", t);
  std::fputc('\n', stream);
  // Levels are stored by time and then by frequency. This writes them transposed: one row per
  // frequency, one column per time. With 30 slices, each row holds 31 fields.
  for (size_t i = 0; i < v.Frequency().size(); ++i) {
    std::fprintf(stream, "%.6f", v.Frequency()[i]);
    for (const std::vector<double>& row : v.LevelDb())
      std::fprintf(stream, ",%.4f", row[i]);
    std::fputc('\n', stream);
  }
  return Ended(stream);
}
