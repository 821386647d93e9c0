#pragma once
// The response points as CSV, the format every command writes:
//   index,frequency_hz,level_db
// one line per point k, frequency f_min·(f_max/f_min)^(k/1000) with 6
// decimals, level with 17 significant digits.

#include <cstdint>
#include <cstdio>

class CPointsCsv {
public:
  static double PointFrequency(double fMin, double fMax, int32_t index);
  // Writes to an open stream; false on a write error.
  static bool Write(FILE* stream, double fMin, double fMax, const double* levels, int32_t count);
  // Replaces `path` only when the whole file was written.
  static bool WriteFile(const char* path, double fMin, double fMax, const double* levels,
                        int32_t count);
};
