#pragma once
// The cheap step: from a deconvolution, the response on a log-spaced grid at
// exact frequencies, gated, smoothed and corrected for the microphone, and
// the harmonic distortion. Fast enough to rerun while a gate is dragged.

#include <algorithm>
#include <array>
#include <complex>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/CDeconvolution.h"

class CCalibrationPoints;

struct CResponseOptions {
  double m_gateMs = 0.0;           // window after the peak; 0: ungated (CResponseBuilder::kUngatedMs)
  int32_t m_smoothing = 0;         // N of a 1/N-octave power smoothing; 0: none
  int32_t m_pointsPerOctave = 48;  // grid density, unless m_points > 0
  int32_t m_points = 0;            // this many points from fMin to the top instead
  bool m_distortion = false;       // also the harmonics against the fundamental
  const CCalibrationPoints* m_calibration = nullptr;  // subtracted when given
};

struct CDistortionPoint {
  double m_frequency = 0.0;  // of the fundamental
  double m_fundamentalDb = 0.0;
  std::array<double, CDeconvolution::kHarmonics - 1> m_harmonicDbc{};  // h2..h5; NaN above the sweep
  double m_thdPercent = 0.0;
};

struct CResponse {
  std::vector<double> m_frequency;  // Hz, exact
  std::vector<double> m_levelDb;
  std::vector<double> m_phaseDeg;  // unwrapped, the delay removed
  int64_t m_delay = 0;             // samples, see CDeconvolution::m_delay
  double m_reliableFromHz = 0.0;   // below this the gate makes the response unreliable
  std::vector<CDistortionPoint> m_distortion;
  // How the response was made beyond one sweep (a timing reference, an
  // average), a line each: the text files carry them as comments.
  std::vector<std::string> m_notes;
};

// An impulse response through a window: m_lead samples before its peak.
struct CWindowedImpulse {
  std::vector<double> m_samples;
  int32_t m_lead = 0;
};

class CResponseBuilder {
 public:
  static constexpr double kUngatedMs = 500.0;
  static constexpr double kGateLeadMs = 1.0;  // a gate opens this long before the peak
  // The impulse response file: its peak kIrOffsetMs in, kIrLengthMs long
  // unless asked otherwise, and no longer than kIrMaxMs in all.
  static constexpr double kIrOffsetMs = 10.0;
  static constexpr double kIrLengthMs = 500.0;
  static constexpr double kIrMaxMs = 1000.0;

  static void Build(const CDeconvolution& d, const CResponseOptions& options, CResponse& out);
  // How long before the peak a gate of gateMs opens.
  static double GateLeadMs(double gateMs) { return std::min(kGateLeadMs, gateMs / 4); }

  // The grid of the options from fMin up to fTop.
  static std::vector<double> Grid(double fMin, double fTop, const CResponseOptions& options);
  // The linear impulse response through the gate (0: ungated), from `lead`
  // samples before the peak, `length` samples; zero outside what is stored.
  static std::vector<double> Impulse(const CDeconvolution& d, double gateMs, int32_t lead, int32_t length);
  // The linear impulse response through the gate (0: ungated) the response is computed from.
  static CWindowedImpulse Gated(const CDeconvolution& d, double gateMs);
  // The gated impulse response as the impulse response file holds it.
  static std::vector<double> ImpulseFile(const CDeconvolution& d, double gateMs, double lengthMs = kIrLengthMs);
  // The transfer function of a windowed segment at each of `count`
  // frequencies, its time origin at the peak. Not divided by the low edge
  // (CRegularisedDivision::LowEdge).
  static void Transform(const std::vector<double>& g, int32_t lead, const double* f, size_t count,
                        std::complex<double>* out);
  // The levels in dB of a windowed segment at each frequency, the low edge
  // taken off and the calibration (when given) subtracted.
  static std::vector<double> Levels(const std::vector<double>& g, int32_t lead, const std::vector<double>& frequency,
                                    double fMin, const CCalibrationPoints* calibration);
  // Fractional-octave power smoothing of levels on a log grid.
  static std::vector<double> Smooth(const std::vector<double>& frequency, const std::vector<double>& power,
                                    int32_t fraction);
};
