/*
 * Generates the sweep in resumable pieces: the constructor writes the lead-in, and each Sweep call
 * picks up from the stored count, phase and step. Finish then adds the tail with the last step
 * used.
 */
#include "audio/CSweepWriter.h"

#include <cmath>

#include "audio/CTestSignal.h"
#include "audio/MeasurementSignal.h"

CSweepWriter::CSweepWriter(const double* table, double fMin, double fMax, int16_t* out, int32_t capacity)
    : m_table(table),
      m_fMin(fMin),
      m_fMax(fMax),
      m_span(CTestSignal::Span(fMin, fMax)),
      m_out(out),
      m_capacity(capacity) {
  m_step = CTestSignal::Step(fMin);
  const double leadIn = CTestSignal::LeadIn(fMin);
  // For fMin 20 Hz, LeadIn is 2400 samples at a step of 5 table entries, which is exactly one
  // period of 12000 entries.
  for (int32_t i = 0; i < leadIn && m_n < m_capacity; ++i) {
    m_out[m_n++] = CTestSignal::Osc(m_table, m_phase);
    m_phase = CTestSignal::Advance(m_phase, m_step);
  }
  m_phase = 0.0;  // the sweep starts afresh
}

bool CSweepWriter::Sweep(int32_t from, int32_t to, const double* frequencies) {
  // The state in locals for the loop (the samples could otherwise be taken to
  // overwrite it).
  int32_t n = m_n;
  double phase = m_phase;
  double step = m_step;
  for (int32_t i = from; i < to && !m_ended; ++i) {
    if (n >= m_capacity) {
      m_ended = true;
      break;
    }
    const double f = frequencies != nullptr ? frequencies[i] : CTestSignal::SweepFrequency(m_fMin, m_span, i);
    // A frequency past fMax ends the sweep for good; m_ended then makes every later call write
    // nothing.
    if (f > m_fMax) {
      m_ended = true;
      break;
    }
    // The step is set before the sample is written, so sample i sits at the phase the earlier
    // steps built up; m_step keeps the last step for the tail that Finish writes.
    step = CTestSignal::Step(f);
    m_out[n++] = CTestSignal::Osc(m_table, phase);
    phase = CTestSignal::Advance(phase, step);
  }
  m_n = n;
  m_phase = phase;
  m_step = step;
  return !m_ended;
}

int32_t CSweepWriter::Finish() {
  for (int32_t i = 0; i < MeasurementSignal::kTailLength && m_n < m_capacity; ++i) {
    m_out[m_n++] = CTestSignal::Osc(m_table, m_phase);
    m_phase = CTestSignal::Advance(m_phase, m_step);
  }
  return m_n;
}
