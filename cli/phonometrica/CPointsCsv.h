#pragma once
// The response points as CSV, the format every command writes:
//   index,frequency_hz,level_db
// one line per point k at the curve's point frequency (ResponseCurve::PointFrequency)
// with 6 decimals, level with 17 significant digits. With a calibration applied,
// level_db is the corrected level (as the graph draws it) and a fourth column
//   correction_db
// holds the amount subtracted at that point.
// A measurement cut short (its output or the sound server gone) keeps only the
// points measured before the cut, and its last line says so:
//   # cut short: The output device "X" went away at 8.0 s (≈ 317 Hz): ...
// ('#' begins a comment for the usual CSV readers, e.g. numpy.loadtxt).

#include <cstdint>
#include <cstdio>
#include <string>

class ResponseCurve;

class CPointsCsv {
 public:
  // Where a measurement was cut and why.
  struct CCut {
    int32_t m_point = 0;  // the first point left out
    std::string m_reason;
  };

  // Writes the curve's points as shown to an open stream (those before the
  // cut, and the note, when one is given); false on a write error.
  static bool Write(FILE* stream, double fMin, double fMax, const ResponseCurve& curve, const CCut* cut = nullptr);
  // Replaces `path` only when the whole file was written; "-" is standard
  // output. False with `error` ("cannot write PATH: reason") on failure.
  static bool WriteFile(const char* path, double fMin, double fMax, const ResponseCurve& curve, std::string& error,
                        const CCut* cut = nullptr);
};
