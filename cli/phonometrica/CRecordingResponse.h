#pragma once
// A recording's sweeps to one deconvolution for the response command: each
// sweep deconvolved (against the reference channel when there is one), the
// sweeps averaged, the clock drift measured and, when asked, corrected.
// What it did goes into the files' notes and the summary line.
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/CDeconvolution.h"
#include "analysis/CSweepSeries.h"

struct CRecordingChannels {
  const int16_t* m_microphone = nullptr;
  const int16_t* m_reference = nullptr;  // the electrical reference channel, or null
  int32_t m_count = 0;                   // samples of each channel
  int32_t m_sweeps = 0;                  // the sweeps it holds; 0: counted
  int32_t m_tagged = 0;                  // the sweeps its tag says it holds, when only some are analysed
};

class CRecordingResponse {
 public:
  // The speed of sound the delay is given as a distance at, in m/s.
  static constexpr double kSoundSpeed = 343.0;

  // False after a one-line message on stderr naming the recording (title).
  bool Deconvolve(const char* command, const std::string& title, const CRecordingChannels& in, double fMin, double fMax,
                  bool correctDrift);
  const CDeconvolution& Result() const { return m_result; }
  // NaN when the recording does not tell.
  double DriftPpm() const { return m_driftPpm; }
  bool DriftCorrected() const { return m_corrected; }
  // A line each for the text files: the delay from the reference, the average.
  std::vector<std::string> Notes() const;
  // The same for the summary line: ", ..." parts, or empty.
  std::string Summary() const;
  // Why the response of `in` (deconvolved) is wrong though it deconvolved:
  // a second sweep or a foreign one sounding with its own; empty when none.
  std::string Intruder(const CRecordingChannels& in, double fMin, double fMax) const;

 private:
  bool Run(const char* command, const std::string& title, const CRecordingChannels& in, double fMin, double fMax);

  CSweepSeriesResult m_series;
  CDeconvolution m_result;
  double m_driftPpm = 0.0;
  bool m_corrected = false;
  double m_floorDropDb = 0.0;
};
