#pragma once
// The jig's two-channel recording as a WAV file: 16-bit PCM at 48000 Hz,
// channel 1 and channel 2 interleaved.

#include <cstdint>
#include <string>
#include <vector>

struct StereoRecording {
  std::vector<int16_t> m_first;   // channel 1
  std::vector<int16_t> m_second;  // channel 2

  // False, with a one-line `error` ("PATH: why"), for a file that is not such a recording.
  static bool Read(const std::string& path, StereoRecording& out, std::string& error);
  // Replaces `path` only once the whole file was written; false with `error`.
  bool Write(const std::string& path, std::string& error) const;
};
