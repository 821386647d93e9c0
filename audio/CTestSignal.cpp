/*
 * Holds the parts of the signal arithmetic that are not inline; WriteSweepPart drives a
 * CSweepWriter over the whole sweep in one call.
 */
#include "audio/CTestSignal.h"

#include <cmath>

#include "audio/CSweepWriter.h"
#include "audio/MeasurementSignal.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

}  // namespace

void CTestSignal::FillSineTable(double* table) {
  // Writes kSineTableSize + 1 entries: the last one lets TableValue read index + 1 at the final
  // index, so the table must hold that many.
  for (int32_t i = 0; i <= kSineTableSize; ++i) {
    table[i] = std::sin(i * kTwoPi / kSineTableSize);
  }
}

double CTestSignal::LeadIn(double fMin) { return std::trunc(kRate / fMin); }

double CTestSignal::SweepFrequency(double fMin, double span, int32_t i) {
  // The exponent runs from 0 to span; for 20 to 20000 Hz (span 3) the middle sample is 20 ×
  // 10^1.5, about 632 Hz.
  return fMin * std::pow(10.0, (static_cast<double>(i) / MeasurementSignal::kSweepSamples) * span);
}

void CTestSignal::SweepFrequencies(double fMin, double fMax, int32_t from, int32_t to, double* out) {
  const double span = Span(fMin, fMax);
  for (int32_t i = from; i < to; ++i) {
    out[i] = SweepFrequency(fMin, span, i);
  }
}

int32_t CTestSignal::WriteSweepPart(const double* table, double fMin, double fMax, int16_t* out, int32_t capacity) {
  CSweepWriter writer(table, fMin, fMax, out, capacity);
  // The bound kSweepSamples + 1 includes the end sample, where the fraction reaches 1 and the
  // frequency reaches fMax.
  writer.Sweep(0, MeasurementSignal::kSweepSamples + 1, nullptr);
  return writer.Finish();
}
