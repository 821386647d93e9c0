#pragma once
// A drift between the playback and capture clocks (separate output and input
// devices, a USB microphone), read from the recording itself: the chord
// played before the sweep comes back at its tones' frequencies scaled by the
// ratio of the clocks, whatever the loudspeaker and the room do to it (they
// change no frequency). The phase each tone gains from the first half of the
// chord to the second gives that scale. The correction resamples the
// recording onto the playback clock before the deconvolution.

#include <cstdint>
#include <vector>

class CClockDrift {
 public:
  static constexpr double kWarnPpm = 20.0;  // above this a response is suspect

  // The capture clock's rate over the playback clock's, less one, in parts per
  // million (positive: the recording holds more samples than were played).
  // sweepPeak: where the sweep's impulse response peaks in the recording
  // (CDeconvolution::m_delay). NaN when the recording does not hold the chord.
  static double EstimatePpm(const int16_t* samples, int32_t count, int64_t sweepPeak);
  // The recording as the playback clock would have taken it: sample n from
  // the recording's time n (1 + ppm / 1e6), band-limited interpolation.
  static std::vector<int16_t> Correct(const int16_t* samples, int32_t count, double ppm);
};
