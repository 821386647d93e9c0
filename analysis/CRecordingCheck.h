#pragma once
// What a recording holds that decides whether its response can be trusted,
// for every command that analyses one: the deconvolution's own verdicts made
// before it deconvolves (a sweep of the range found, not clipped, complete:
// the same words, without its cost) and, for a replay through the
// measurement core, where the core's chord detector would start the sweep and
// how far a DC offset lifts its block levels. Plain C++, no Qt.
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/CAnalysisError.h"

struct CRecordingFindings {
  EAnalysisError m_error = EAnalysisError::None;
  int32_t m_clippedSamples = 0;  // at full scale, as the deconvolution counts them
  int32_t m_flattened = 0;       // at full scale beside another: a clipped top, too short to refuse
  double m_fTop = 0.0;           // the sweep is in the recording up to here
  int64_t m_chordStart = -1;     // sample where the played chord starts; -1: not known
  int64_t m_trigger = -1;        // sample where the core's detector fires; -1: never
  double m_dcOffset = 0.0;       // the mean sample value before the chord (the input's own offset)
  std::string m_intruder;        // a second or foreign sweep beside ours; empty: none
};

class CRecordingCheck {
 public:
  // Firing this much before the chord, the detector took noise for it.
  static constexpr int32_t kEarlyTrigger = 480;
  // A DC offset that moves a point by more than this is reported.
  static constexpr double kDcToleranceDb = 0.1;
  // The offset is measured on what comes before the chord, when that is at least this long.
  static constexpr int32_t kMinQuietLength = 4800;

  // samples: mono 16-bit at 48000 Hz; fMin, fMax: the sweep's range.
  static CRecordingFindings Examine(const int16_t* samples, int32_t count, double fMin, double fMax);
  // Why a replay gives no usable curve ("the recording is clipped: ..."); empty when it does.
  static std::string ReplayRefusal(const CRecordingFindings& findings);
  // What makes a replayed curve suspect, one line each: clipped samples, a
  // DC offset that lifts the quiet points (levels: the curve's points in dB,
  // as the core measures a block's peak), a curve that stops early.
  static std::vector<std::string> ReplayWarnings(const CRecordingFindings& findings, const double* levels,
                                                 int32_t count, double fMin, double fMax);
};
