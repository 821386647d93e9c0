#pragma once
// The jig's two channels measured through the sound card: one sweep, as
// measure plays it, with the input channel at the output taken as the
// reference and the one across the driver as the microphone (whose chord
// starts the recording), both kept at the same positions.
#include <string>
#include <vector>

#include "cli/phonometrica/CMeasureSession.h"
#include "cli/phonometrica/StereoRecording.h"

class LiveJigCapture {
 public:
  // `settings` name the devices, the range and the gain; `driverChannel` (1 or
  // 2) is the input across the driver, the other reads the output. False with
  // a one-line `error` when no whole two-channel measurement was made;
  // `warnings` gets the dropouts and clipping the capture saw.
  static bool Measure(CMeasureSession::CSettings settings, int driverChannel, StereoRecording& channels,
                      std::vector<std::string>& warnings, std::string& error);
};
