#pragma once
// What the expensive step gives: the impulse response of the system around
// its peak and the impulse responses of harmonics 2 to 5, raw (no window).
// Everything a view needs (gating, smoothing, grid, calibration) is computed
// from this quickly, so a window can recompute at once when a gate is dragged.

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

struct CImpulseSegment {
  std::vector<double> m_samples;  // h[peak - m_lead .. peak - m_lead + size)
  int32_t m_lead = 0;             // samples before the peak
};

struct CDeconvolution {
  static constexpr int32_t kHarmonics = 5;  // harmonics 2..kHarmonics are kept
  static constexpr int32_t kRate = 48000;

  double m_fMin = 0.0;
  // Above this the recording no longer holds the sweep (it ends before the
  // sweep does); the response is reported up to here.
  double m_fTop = 0.0;
  // The sample of the recording where the impulse response peaks, counted
  // from where the played sweep part starts in the recording's time: the delay
  // removed from the phase, in samples.
  int64_t m_delay = 0;
  // Against a timing reference: the delay from the electrical signal to the
  // microphone in samples, with its fraction (m_delay is it rounded to the
  // peak's sample). NaN without a reference.
  double m_referenceDelay = std::numeric_limits<double>::quiet_NaN();
  double m_peakToNoiseDb = 0.0;  // the peak over the noise of the impulse response
  int32_t m_clippedSamples = 0;  // samples at full scale (too few to refuse)
  CImpulseSegment m_linear;
  std::array<CImpulseSegment, kHarmonics + 1> m_harmonic;  // index k = harmonic k (2..)
};
