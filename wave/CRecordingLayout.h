#pragma once
// What a recording's channels and length hold beyond one sweep on one
// microphone: the sweeps played back to back, and whether the second channel
// is the electrical reference (a loopback of the output into the interface's
// second input). The first channel is always the microphone. Written into the
// recording's subtitle tag as words a person can read; a recording without it
// is one sweep on one channel.
#include <cstdint>
#include <string>

struct CRecordingLayout {
  static constexpr int32_t kMicrophoneChannel = 0;
  static constexpr int32_t kReferenceChannel = 1;

  int32_t m_sweeps = 1;
  bool m_reference = false;

  int32_t Channels() const { return m_reference ? 2 : 1; }
  // "4 sweeps; channel 2: reference", or empty for one sweep on one channel.
  std::string Text() const;
  // The layout a subtitle names; one sweep on one channel when it names none.
  static CRecordingLayout FromText(const char* text);
};
