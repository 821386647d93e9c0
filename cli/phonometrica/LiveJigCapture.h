#pragma once
// The jig's two channels measured through the sound card: one sweep, as
// measure plays it, with the input channel at the output taken as the
// reference and the one across the driver as the microphone (whose chord
// starts the recording), both kept at the same positions.
#include <string>
#include <vector>

#include "cli/phonometrica/StereoRecording.h"

struct LiveJigSettings {
  std::string m_input;   // empty: the first input
  std::string m_output;  // empty: the default output
  double m_fMin = 0.0;
  double m_fMax = 0.0;
  double m_gainDb = 0.0;
  int m_driverChannel = 2;  // the input channel across the driver (1 or 2); the other reads the output
};

class LiveJigCapture {
 public:
  // False with a one-line `error` when no whole two-channel measurement was
  // made; `warnings` gets the dropouts and clipping the capture saw.
  static bool Measure(const LiveJigSettings& settings, StereoRecording& channels, std::vector<std::string>& warnings,
                      std::string& error);
};
