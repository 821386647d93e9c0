#pragma once

#include <vector>

// The phase of the minimum-phase response that has the given magnitude: the
// Hilbert transform of the log magnitude, taken as Bode's gain-phase integral
// over logarithmic frequency. Beyond the traced frequencies the magnitude is
// taken to go on at the slope it has at each end, so the phase is trustworthy
// only inside ValidBand.
class MinimumPhase {
 public:
  struct Band {
    double m_low = 0.0;
    double m_high = 0.0;
  };

  // frequencies rising and above 0 Hz; logMagnitude in nepers (ln |H|).
  // Degrees, one a frequency; empty with fewer than two frequencies.
  static std::vector<double> PhaseDegrees(const std::vector<double>& frequencies,
                                          const std::vector<double>& logMagnitude);
  // One octave inside each end of the traced frequencies.
  static Band ValidBand(double lowest, double highest);

  // The kernel's integral from 0 to x of ln coth(|t| / 2) dt (odd in x).
  static double KernelIntegral(double x);
};
