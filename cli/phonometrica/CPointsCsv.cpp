#include "cli/phonometrica/CPointsCsv.h"

#include <cmath>

#include "cli/phonometrica/CReplacedFile.h"

namespace {
constexpr double kPointSteps = 1000.0;
}

double CPointsCsv::PointFrequency(double fMin, double fMax, int32_t index) {
  return fMin * std::pow(fMax / fMin, index / kPointSteps);
}

bool CPointsCsv::Write(FILE* stream, double fMin, double fMax, const double* levels,
                       int32_t count) {
  bool ok = std::fputs("index,frequency_hz,level_db\n", stream) >= 0;
  for (int32_t k = 0; k < count && ok; ++k) {
    ok = std::fprintf(stream, "%d,%.6f,%.17g\n", k, PointFrequency(fMin, fMax, k), levels[k]) > 0;
  }
  return ok;
}

bool CPointsCsv::WriteFile(const char* path, double fMin, double fMax, const double* levels,
                           int32_t count) {
  CReplacedFile file(path);
  return file.Stream() != nullptr && Write(file.Stream(), fMin, fMax, levels, count) &&
         file.Commit();
}
