#include "cli/phonometrica/CPointsCsv.h"

#include "common/picture/CFileReplace.h"
#include "curve/CGraphical.h"

bool CPointsCsv::Write(FILE* stream, double fMin, double fMax, const double* levels, int32_t count,
                       const double* correction) {
  bool ok = std::fputs(
                correction != nullptr ? "index,frequency_hz,level_db,correction_db\n" : "index,frequency_hz,level_db\n",
                stream) >= 0;
  for (int32_t k = 0; k < count && ok; ++k) {
    const double frequency = CGraphical::PointFrequency(fMin, fMax, k);
    ok = correction != nullptr
             ? std::fprintf(stream, "%d,%.6f,%.17g,%.17g\n", k, frequency, levels[k] - correction[k], correction[k]) > 0
             : std::fprintf(stream, "%d,%.6f,%.17g\n", k, frequency, levels[k]) > 0;
  }
  return ok;
}

bool CPointsCsv::WriteFile(const char* path, double fMin, double fMax, const double* levels, int32_t count,
                           const double* correction, std::string& error) {
  return CFileReplace::Write(
      path, CFileReplace::EDash::StandardOutput,
      [&](FILE* stream) { return Write(stream, fMin, fMax, levels, count, correction); }, error);
}
