#pragma once
// The group delay of a response, in ms, counted from the impulse response's
// peak (the time origin of the response's phase), at the response's exact
// frequencies. Computed from the gated impulse response h itself as
// Re(F[t h] / F[h]): no phase is differentiated, so it holds at any grid.

#include <vector>

#include "analysis/CDeconvolution.h"

class CGroupDelay {
 public:
  CGroupDelay(const CDeconvolution& d, const std::vector<double>& frequency, double gateMs);

  const std::vector<double>& Frequency() const { return m_frequency; }
  const std::vector<double>& DelayMs() const { return m_delayMs; }

 private:
  std::vector<double> m_frequency;
  std::vector<double> m_delayMs;
};
