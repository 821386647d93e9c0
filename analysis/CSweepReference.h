#pragma once
// The sweep part of the measurement signal as it was played: the one period
// at the start frequency, the exponential sweep and the tail, regenerated
// with the engine's own tone arithmetic for a range, with the sweep's time law.

#include <cstddef>
#include <cstdint>

#include "common/CBulkMemory.h"

class CSweepReference {
 public:
  // The most samples the sweep part of a range starting at fMin can hold.
  static std::size_t MaxSize(double fMin);

  // What the reference is for. Played: the signal's bits, for the
  // deconvolution. Search: the sweep's frequencies stepped by a constant ratio
  // from an exact one every chunk (a few units in the last place apart, a
  // sample now and then one step off), at a small part of the cost: enough to
  // find the sweep, not to measure through it.
  enum class EUse { Played, Search };

  // False when the signal builder makes no signal for the range. `scratch`,
  // when given, is ScratchSize() doubles the build may use up.
  bool Build(double fMin, double fMax, double* scratch = nullptr, EUse use = EUse::Played);
  static std::size_t ScratchSize();

  const int16_t* Samples() const { return m_samples.get(); }
  std::size_t Size() const { return m_size; }
  double FMin() const { return m_fMin; }
  double FMax() const { return m_fMax; }
  int32_t LeadIn() const { return m_leadIn; }            // samples before the sweep proper
  int32_t SweepLength() const { return m_sweepLength; }  // samples of the sweep proper
  // The sweep's growth rate per sample: f(i) = fMin * exp(Rate() * i).
  double Rate() const { return m_rate; }
  // The sweep's frequency at index i of Samples() (clamped to the sweep).
  double FrequencyAt(double index) const;

 private:
  CBulkArray<int16_t> m_samples;
  std::size_t m_size = 0;
  double m_fMin = 0.0;
  double m_fMax = 0.0;
  double m_rate = 0.0;
  int32_t m_leadIn = 0;
  int32_t m_sweepLength = 0;
};
