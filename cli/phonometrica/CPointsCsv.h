#pragma once
// The response points as CSV, the format every command writes:
//   index,frequency_hz,level_db
// one line per point k at the curve's point frequency (ResponseCurve::PointFrequency)
// with 6 decimals, level with 17 significant digits. With a calibration applied,
// level_db is the corrected level (as the graph draws it) and a fourth column
//   correction_db
// holds the amount subtracted at that point.

#include <cstdint>
#include <cstdio>
#include <string>

class ResponseCurve;

class CPointsCsv {
 public:
  // Writes the curve's points as shown to an open stream; false on a write error.
  static bool Write(FILE* stream, double fMin, double fMax, const ResponseCurve& curve);
  // Replaces `path` only when the whole file was written; "-" is standard
  // output. False with `error` ("cannot write PATH: reason") on failure.
  static bool WriteFile(const char* path, double fMin, double fMax, const ResponseCurve& curve, std::string& error);
};
