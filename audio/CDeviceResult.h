#pragma once
// The outcome of one step of the device layer: which step, what went wrong
// (DeviceError), the device it concerned, the sound server's own explanation
// and, for a device lost during a measurement, when. Every front end turns it
// into the user's words with Text(), so the window and the command line say
// the same thing.

#include <cstdint>
#include <string>

#include "audio/CAudioDevice.h"

enum class EDeviceStep : int32_t {
  ListInputs,     // the inputs could not be listed
  ChooseInput,    // the chosen input is not one of the listed ones
  OpenInput,      // the input could not be opened
  StartCapture,   // the input could not be started
  BuildSignal,    // no measurement signal for the frequency range
  OpenOutput,     // the output could not be opened
  StartPlayback,  // the playback thread could not be started
  Capture,        // the input failed during a measurement (device or server lost)
  Playback,       // the output failed during a measurement (device or server lost)
};

class CDeviceResult {
 public:
  CDeviceResult() = default;
  static CDeviceResult Success() { return {}; }
  // A failed step and what went wrong (None when the step needs no more).
  static CDeviceResult Failure(EDeviceStep step, DeviceError error = DeviceError::None);
  // The same result naming the device, with the server's explanation and,
  // for a lost device, how far the measurement had come (seconds; < 0 unknown).
  CDeviceResult& Naming(const char* device);
  CDeviceResult& Explained(const std::string& serverMessage);
  CDeviceResult& CutAt(double seconds);

  bool Ok() const { return !m_failed; }
  EDeviceStep Step() const { return m_step; }
  DeviceError Error() const { return m_error; }
  // The error as a number, for handing a lost device over to another thread
  // (ErrorOfCode turns it back); 0 for none.
  int32_t Code() const { return static_cast<int32_t>(m_error); }
  static DeviceError ErrorOfCode(int32_t code);
  // The user's message in one line, e.g. "The sound server stopped
  // (Connection terminated): the measurement was cut at 6.2 s."
  std::string Text() const;

  // What an error means, in plain words.
  static const char* ErrorText(DeviceError error);

 private:
  // "The input device NAME" or "The output device NAME".
  std::string DeviceWords(bool input) const;
  std::string LostText(bool input) const;

  EDeviceStep m_step = EDeviceStep::ListInputs;
  DeviceError m_error = DeviceError::None;
  bool m_failed = false;
  std::string m_device;
  std::string m_serverMessage;
  double m_cutAt = -1.0;
};
