#include "cli/phonometrica/CPointsCsv.h"

#include <cmath>

#include "common/picture/CFileReplace.h"

namespace {
constexpr double kPointSteps = 1000.0;
}

double CPointsCsv::PointFrequency(double fMin, double fMax, int32_t index) {
  return fMin * std::pow(fMax / fMin, index / kPointSteps);
}

bool CPointsCsv::Write(FILE* stream, double fMin, double fMax, const double* levels, int32_t count,
                       const double* correction) {
  bool ok = std::fputs(
                correction != nullptr ? "index,frequency_hz,level_db,correction_db\n" : "index,frequency_hz,level_db\n",
                stream) >= 0;
  for (int32_t k = 0; k < count && ok; ++k) {
    const double frequency = PointFrequency(fMin, fMax, k);
    ok = correction != nullptr
             ? std::fprintf(stream, "%d,%.6f,%.17g,%.17g\n", k, frequency, levels[k] - correction[k], correction[k]) > 0
             : std::fprintf(stream, "%d,%.6f,%.17g\n", k, frequency, levels[k]) > 0;
  }
  return ok;
}

bool CPointsCsv::WriteFile(const char* path, double fMin, double fMax, const double* levels, int32_t count,
                           const double* correction, std::string& error) {
  CFileReplace file(path, CFileReplace::EDash::StandardOutput);
  if (file.Open() && Write(file.Stream(), fMin, fMax, levels, count, correction) && file.Commit()) {
    return true;
  }
  error = file.Error().empty() ? std::string("cannot write ") + path : file.Error();
  return false;
}
