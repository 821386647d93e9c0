#pragma once
// The response points as CSV, the format every command writes:
//   index,frequency_hz,level_db
// one line per point k, frequency f_min·(f_max/f_min)^(k/1000) with 6
// decimals, level with 17 significant digits. With a calibration applied,
// level_db is the corrected level (as the graph draws it) and a fourth column
//   correction_db
// holds the amount subtracted at that point.

#include <cstdint>
#include <cstdio>
#include <string>

class CPointsCsv {
 public:
  // Writes to an open stream; false on a write error. correction: null, or one
  // entry per point.
  static bool Write(FILE* stream, double fMin, double fMax, const double* levels, int32_t count,
                    const double* correction = nullptr);
  // Replaces `path` only when the whole file was written; "-" is standard
  // output. False with `error` ("cannot write PATH: reason") on failure.
  static bool WriteFile(const char* path, double fMin, double fMax, const double* levels, int32_t count,
                        const double* correction, std::string& error);
};
