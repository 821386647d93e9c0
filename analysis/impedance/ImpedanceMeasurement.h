#pragma once
// The impedance from a jig's two channels: the output through a reference
// resistor R into the driver, one input across the driver, the other at the
// output. Each channel's sweep is deconvolved into its transfer function; on
// a common time window their ratio rho = V_driver / V_out gives
//   Z = R * rho / (1 - rho)
// (after the jig's calibration, see JigCalibration). The channels are checked
// first: silent, clipped, swapped, or the driver input reading the output.

#include <complex>
#include <cstdint>
#include <vector>

#include "analysis/impedance/ImpedanceError.h"

struct JigChannels {
  const int16_t* m_output = nullptr;  // the input reading the output
  const int16_t* m_driver = nullptr;  // the input reading the driver
  int32_t m_count = 0;                // samples of each at 48000 Hz
  double m_fMin = 0.0;                // the played sweep's range
  double m_fMax = 0.0;
};

// What sits in the driver's place: the driver, or the jig's own calibration
// loads (see JigCalibration), for which the checks that look for a driver stay off.
enum class EJigLoad { Driver, Open, Short };

// A complex curve on log-spaced frequencies: the channel ratio, or the impedance in ohms.
struct ComplexCurve {
  std::vector<double> m_frequency;
  std::vector<std::complex<double>> m_value;
};

class ImpedanceMeasurement {
 public:
  // The band an impedance curve covers (within the sweep's).
  static constexpr double kLowestHz = 10.0;
  static constexpr double kHighestHz = 20000.0;
  static constexpr int32_t kPointsPerOctave = 48;
  // Above this peak level at the driver (dBFS of the input) a typical sound
  // card drives the cone beyond its small-signal range.
  static constexpr double kSmallSignalPeakDbfs = -12.0;

  // The ratio V_driver / V_out on kPointsPerOctave points a octave; None or the reason there is none.
  // A short may leave the driver input silent: its ratio is then 0.
  static EImpedanceError Ratio(const JigChannels& channels, EJigLoad load, ComplexCurve& ratio, EAnalysisError& detail);
  // Z = R rho / (1 - rho) at each point of a ratio.
  static ComplexCurve Impedance(const ComplexCurve& ratio, double rOhm);
  // ResistorUnset for NaN, ResistorNotPositive for <= 0, else None.
  static EImpedanceError CheckResistor(double rOhm);
  // The peak level of a channel in dBFS.
  static double PeakDbfs(const int16_t* samples, int32_t count);
};
