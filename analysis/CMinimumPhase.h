#pragma once
// The minimum phase a response's level implies (the Hilbert transform of
// the log level, through the real cepstrum), the excess phase the measured
// phase has beyond it, and their group delays. The level is taken over a
// band the user chooses; outside it the level is extended by the slope of
// its last third of an octave at each end (clamped to 24 dB per octave), so that a band edge is not read as
// a cliff. Phases in degrees, delays in ms from the impulse response's peak.

#include <vector>

#include "analysis/CDeconvolution.h"

struct CResponse;
class CGroupDelay;

struct CMinimumPhaseOptions {
  double m_gateMs = 0.0;  // as the response's
  double m_fromHz = 0.0;  // the band the level is trusted over; 0: the response's range
  double m_toHz = 0.0;
};

class CMinimumPhase {
 public:
  // response and delay: of d, with options' gate, on the same frequencies.
  CMinimumPhase(const CDeconvolution& d, const CResponse& response, const CGroupDelay& delay,
                const CMinimumPhaseOptions& options);

  const std::vector<double>& Frequency() const { return m_frequency; }
  const std::vector<double>& PhaseDeg() const { return m_phaseDeg; }  // measured
  const std::vector<double>& MinimumPhaseDeg() const { return m_minimumDeg; }
  const std::vector<double>& ExcessPhaseDeg() const { return m_excessDeg; }
  const std::vector<double>& GroupDelayMs() const { return m_delayMs; }  // measured
  const std::vector<double>& MinimumDelayMs() const { return m_minimumDelayMs; }
  const std::vector<double>& ExcessDelayMs() const { return m_excessDelayMs; }
  double FromHz() const { return m_fromHz; }
  double ToHz() const { return m_toHz; }
  // The extension's slopes, dB per octave, below the band and above it.
  double LowSlopeDb() const { return m_lowSlopeDb; }
  double HighSlopeDb() const { return m_highSlopeDb; }

 private:
  std::vector<double> m_frequency, m_phaseDeg, m_minimumDeg, m_excessDeg;
  std::vector<double> m_delayMs, m_minimumDelayMs, m_excessDelayMs;
  double m_fromHz = 0.0, m_toHz = 0.0, m_lowSlopeDb = 0.0, m_highSlopeDb = 0.0;
};
