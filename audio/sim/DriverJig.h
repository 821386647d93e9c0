#pragma once
// The simulated impedance jig: the output drives a modelled driver through a
// reference resistor R; one input reads the output, the other the voltage
// across the driver, V_driver = V_out * Z / (R + Z). The driver comes from
// PHONOMETRICA_SIM_DRIVER, e.g.
//   re=5.6,le_mh=0.6,fs=42,qms=3.2,qes=0.45[,l2_mh=0.4,r2=12][,fb=38,qb=6[,alpha=1]][,mass_g=10,mms_g=20][,sd_cm2=130]
// l2_mh and r2 give its coil a semi-inductance; fb and qb put it in a vented box (alpha = Vas / Vb); mass_g is the mass
// the second measurement adds to the cone, which needs the moving mass mms_g. Plain C++: the filtering is exact, done
// on the spectrum of the whole signal.

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/impedance/DriverModel.h"

struct DriverJigSetup {
  DriverParameters m_driver;
  double m_addedMassG = 0.0;  // 0: no second measurement
  double m_mmsG = 0.0;
  double m_sdCm2 = 0.0;
};

struct JigRecording {
  std::vector<int16_t> m_output;  // the input reading the output
  std::vector<int16_t> m_driver;  // the input reading the driver
};

class DriverJig {
 public:
  static constexpr const char* kVariable = "PHONOMETRICA_SIM_DRIVER";
  // The inputs read the output this far below full scale: low enough for the driver's small-signal range.
  static constexpr double kInputLevelDb = -15.0;

  // False, with a one-line `error`, for an unknown or repeated key, a value
  // that is not a positive number, a missing required key or keys that need
  // each other given alone.
  static bool Parse(const std::string& text, DriverJigSetup& out, std::string& error);
  // The two channels the inputs record while `played` (16-bit samples at
  // 48000 Hz) goes through R into the driver; R > 0.
  static JigRecording Record(const int16_t* played, int32_t count, const DriverParameters& driver, double rOhm);
};
