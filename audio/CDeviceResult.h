#pragma once
// The outcome of one step of the device layer: which step, the code the sound
// system answered, the device it concerned and the sound server's own
// explanation. Every front end turns it into the user's words with Text(), so
// the window and the command line say the same thing.

#include <cstdint>
#include <string>

enum class EDeviceStep : int32_t {
  ListInputs,     // the inputs could not be listed (capture code)
  ChooseInput,    // the chosen input is not one of the listed ones
  OpenInput,      // capture code
  StartCapture,   // capture code
  BuildSignal,    // no measurement signal for the frequency range
  OpenOutput,     // output code
  StartPlayback,  // the playback thread could not be started
  Capture,        // the capture thread ended with a capture code (device lost)
};

class CDeviceResult {
 public:
  CDeviceResult() = default;
  static CDeviceResult Success() { return {}; }
  // A failed step; `code` is the sound system's answer (0 when it gave none).
  static CDeviceResult Failure(EDeviceStep step, int32_t code = 0);
  // The same result naming the device, with the server's explanation and,
  // for a lost input, how far the measurement had come (seconds; < 0 unknown).
  CDeviceResult& Naming(const char* device);
  CDeviceResult& Explained(const char* serverMessage);
  CDeviceResult& CutAt(double seconds);

  bool Ok() const { return !m_failed; }
  EDeviceStep Step() const { return m_step; }
  int32_t Code() const { return m_code; }
  // The user's message in one line, e.g. "The sound server stopped
  // (Connection terminated): the measurement was cut at 6.2 s."
  std::string Text() const;

  // What a capture or catalogue code means, in plain words.
  static const char* CaptureCodeText(int32_t code);
  // What an output code means, in plain words.
  static const char* OutputCodeText(int32_t code);

 private:
  EDeviceStep m_step = EDeviceStep::ListInputs;
  int32_t m_code = 0;
  bool m_failed = false;
  std::string m_device;
  std::string m_serverMessage;
  double m_cutAt = -1.0;
};
