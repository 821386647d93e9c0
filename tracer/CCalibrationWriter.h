#pragma once

#include "tracer/CTraceFrame.h"

class CPrompt;

// Writes a tracer curve as a calibration text file that Phonometrica reads:
// one "frequency level" line per point, each flat run of equal rows written
// by its first and last column, CR LF line ends.
class CCalibrationWriter {
 public:
  static constexpr int kMaxLines = 2000;
  static constexpr int kLineSize = 64;
  using RowArray = int[kTraceColumns];

  virtual ~CCalibrationWriter() = default;

  // 1 when written or when the user kept a foreign file, 0 on failure
  // (after its own message).
  int WriteCalibrationFile(const char* path, const RowArray& rows, CPrompt& prompt);
  // One line with a line feed; the frequency field is 7 characters wide.
  static void FormatCalibrationLine(char (&line)[kLineSize], double frequency, double levelDb);

 private:
  int PrepareLines(const RowArray& rows);
  void AddLine(int& count, int column, int row);

  char m_lineBuffer[kMaxLines][kLineSize] = {};
};
