#pragma once

// The tracer's fixed chart frame: 1000 columns from 20 Hz to 20 kHz on a
// logarithmic scale and 250 rows from -30 dB to +20 dB.
inline constexpr int kTraceColumns = 1000;
inline constexpr int kTraceRows = 250;
inline constexpr int kTopRow = kTraceRows - 1;
inline constexpr double kFrameLowestHz = 20.0;
inline constexpr double kFrameHighestHz = 20000.0;
inline constexpr double kFrameBottomDb = -30.0;
inline constexpr double kFrameTopDb = 20.0;

class CTraceFrame {
 public:
  virtual ~CTraceFrame() = default;

  // 20 x 1000^(c / 999) Hz: column 999 is exactly 20 kHz.
  static double ColumnFrequency(int column);
  // Level to row, clamped to the frame.
  static int DbToRow(double levelDb);
  // Row to level: row 249 is +20 dB (the factor is 249, not 250).
  static double RowToDb(int row);
  // Half away from zero, then clamped to 0..249.
  static int ClampRow(double row);
};
