/*
 * Writes a response curve's points as CSV, either to an open stream or through CFileReplace to a
 * path, with "-" meaning standard output. The header and each row gain a correction column when
 * the curve has a correction active.
 */
#include "cli/phonometrica/CPointsCsv.h"

#include "common/picture/CFileReplace.h"
#include "curve/ResponseCurve.h"

bool CPointsCsv::Write(FILE* stream, double fMin, double fMax, const ResponseCurve& curve, const CCut* cut) {
  const bool corrected = curve.CorrectionActive();
  bool ok = std::fputs(corrected ? "index,frequency_hz,level_db,correction_db\n" : "index,frequency_hz,level_db\n",
                       stream) >= 0;
  // Only a cut inside the curve shortens the rows. With a cut at point 317 of 1001, rows 0 to 316
  // are written; a cut at or past PointCount writes every point.
  const int32_t count = cut != nullptr && cut->m_point < curve.PointCount() ? cut->m_point : curve.PointCount();
  // The loop stops at the first failed write, because ok is tested in its condition. The cut note
  // is then skipped as well.
  for (int32_t k = 0; k < count && ok; ++k) {
    const double frequency = ResponseCurve::PointFrequency(fMin, fMax, k);
    // %.17g keeps enough digits for a double to read back to the same value.
    ok = corrected
             ? std::fprintf(stream, "%d,%.6f,%.17g,%.17g\n", k, frequency, curve.Level(k), curve.Correction(k)) > 0
             : std::fprintf(stream, "%d,%.6f,%.17g\n", k, frequency, curve.Level(k)) > 0;
  }
  if (ok && cut != nullptr) {
    ok = std::fprintf(stream, "# cut short: %s\n", cut->m_reason.c_str()) > 0;
  }
  return ok;
}

bool CPointsCsv::WriteFile(const char* path, double fMin, double fMax, const ResponseCurve& curve, std::string& error,
                           const CCut* cut) {
  return CFileReplace::Write(
      path, CFileReplace::EDash::StandardOutput, [&](FILE* stream) { return Write(stream, fMin, fMax, curve, cut); },
      error);
}
