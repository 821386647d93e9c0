#pragma once
// The response's files, written to an open stream (the caller makes the file
// safe): CSV, FRD (the text loudspeaker design programs read), the harmonic
// distortion as CSV, and the impulse response as a 32-bit float WAV.

#include <cstdio>
#include <vector>

struct CResponse;

class CResponseText {
 public:
  // frequency_hz,level_db,phase_deg, after the response's notes as "# " lines.
  static bool WriteCsv(FILE* stream, const CResponse& response);
  // "frequency level phase" lines after '*' comment lines.
  static bool WriteFrd(FILE* stream, const CResponse& response);
  // frequency_hz,fundamental_db,h2_dbc,h3_dbc,h4_dbc,h5_dbc,thd_percent; a
  // harmonic above the sweep is left empty.
  static bool WriteDistortion(FILE* stream, const CResponse& response);
  // Mono IEEE float at 48000 Hz.
  static bool WriteFloatWave(FILE* stream, const std::vector<double>& samples);
};
