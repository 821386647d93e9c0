/*
 * Converts between frame columns or rows and frequency or level, each as a static function of the
 * header's constants.
 */
#include "tracer/CTraceFrame.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kFrequencySpan = kFrameHighestHz / kFrameLowestHz;
constexpr double kDbBelowZero = -kFrameBottomDb;
constexpr double kDbSpan = kFrameTopDb - kFrameBottomDb;
}  // namespace

double CTraceFrame::ColumnFrequency(int column) { return kFrameLowestHz * std::pow(kFrequencySpan, column / 999.0); }

int CTraceFrame::DbToRow(double levelDb) {
  if (std::isnan(levelDb)) return 0;  // a "nan" read from a file must not reach an integer conversion
  const double d = std::clamp(levelDb, kFrameBottomDb, kFrameTopDb);
  // 0 dB gives (0 + 30) × 249 / 50 = 149.4, rounded to row 149; the clamp before it keeps levels
  // beyond -30 or +20 dB on rows 0 and 249.
  return ClampRow((d + kDbBelowZero) * 249.0 / kDbSpan);
}

// Inverse of DbToRow without rounding: row 149 gives about -0.08 dB, not exactly 0.
double CTraceFrame::RowToDb(int row) { return row * kDbSpan / 249.0 - kDbBelowZero; }

int CTraceFrame::ClampRow(double row) {
  if (std::isnan(row)) return 0;
  const double rounded = std::round(row);
  return static_cast<int>(std::clamp(rounded, 0.0, static_cast<double>(kTopRow)));
}
