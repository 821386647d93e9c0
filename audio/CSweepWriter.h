#pragma once
// Writes the sweep part of the measurement signal (one period at fMin, the
// sweep, the tail at its last frequency) in pieces: the sweep's samples can
// be written as their frequencies become known, computed elsewhere.

#include <cstdint>

class CSweepWriter {
 public:
  // The range must be valid (0 < fMin < fMax); table: CTestSignal::FillSineTable.
  // Writes the lead-in period at once.
  CSweepWriter(const double* table, double fMin, double fMax, int16_t* out, int32_t capacity);

  // The sweep's samples [from, to) of 0 .. MeasurementSignal::kSweepSamples, in order;
  // `frequencies` holds their CTestSignal::SweepFrequencies (or null: computed
  // here). False once the sweep has ended (past fMax, or the buffer full).
  bool Sweep(int32_t from, int32_t to, const double* frequencies);
  // The tail; returns the samples written in all.
  int32_t Finish();

 private:
  const double* m_table;
  double m_fMin;
  double m_fMax;
  double m_span;
  int16_t* m_out;
  int32_t m_capacity;
  int32_t m_n = 0;
  double m_phase = 0.0;
  double m_step = 0.0;
  bool m_ended = false;
};
