/*
 * Group delay from the gated impulse response: h and t·h are transformed at the given frequencies,
 * the real part of their ratio gives the delay in samples, and the low edge's delay is taken off
 * in ms.
 */
#include "analysis/CGroupDelay.h"

#include <complex>

#include "analysis/CRegularisedDivision.h"
#include "analysis/CResponseBuilder.h"

CGroupDelay::CGroupDelay(const CDeconvolution& d, const std::vector<double>& frequency, double gateMs)
    : m_frequency(frequency), m_delayMs(frequency.size()) {
  const CWindowedImpulse w = CResponseBuilder::Gated(d, gateMs);
  std::vector<double> timed(w.m_samples.size());
  // Time is counted from the peak: the index minus the lead.
  for (size_t i = 0; i < timed.size(); ++i)
    timed[i] = (static_cast<double>(i) - w.m_lead) * w.m_samples[i];
  std::vector<std::complex<double>> h(frequency.size()), th(frequency.size());
  CResponseBuilder::Transform(w.m_samples, w.m_lead, frequency.data(), frequency.size(), h.data());
  CResponseBuilder::Transform(timed, w.m_lead, frequency.data(), frequency.size(), th.data());
  // The low edge every impulse response carries is not the system's: its delay is taken off.
  for (size_t i = 0; i < frequency.size(); ++i) {
    const double samples = std::real(th[i] / h[i]);
    // Example: 48 samples at 48000 Hz is 1 ms, less the low edge's delay.
    m_delayMs[i] =
        1000.0 * (samples / CDeconvolution::kRate - CRegularisedDivision::LowEdgeDelay(frequency[i], d.m_fMin));
  }
}
