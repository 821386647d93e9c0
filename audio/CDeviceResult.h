#pragma once
// The outcome of one step of the device layer: which step and the code the
// sound system answered. Every front end turns it into the user's words with
// Text(), so the window and the command line say the same thing.

#include <cstdint>
#include <string>

enum class EDeviceStep : int32_t {
  ListInputs,     // the capture endpoints could not be listed
  ChooseInput,    // the chosen input is not one of the listed ones
  OpenInput,      // capture code
  StartCapture,   // capture code
  BuildSignal,    // no measurement signal for the frequency range
  OpenOutput,     // wave-output code
  StartPlayback,  // the playback thread could not be started
  Capture,        // the capture thread ended with a capture code (device lost)
};

class CDeviceResult {
 public:
  CDeviceResult() = default;
  CDeviceResult(EDeviceStep step, int32_t code, bool failed) : m_step(step), m_code(code), m_failed(failed) {}
  static CDeviceResult Success() { return {}; }
  // A failed step; `code` is the sound system's answer (0 when it gave none).
  static CDeviceResult Failure(EDeviceStep step, int32_t code = 0) { return {step, code, true}; }

  bool Ok() const { return !m_failed; }
  EDeviceStep Step() const { return m_step; }
  int32_t Code() const { return m_code; }
  // The user's message; `detail` is the sound server's own explanation, put
  // on a line of its own where the step has one.
  std::string Text(const char* detail = "") const;

  // "0x<code> : <name>\n": a capture or catalogue code as the user sees it.
  static std::string CaptureCodeText(int32_t code);
  // The name of a wave-output code ("" for those without one).
  static const char* OutputCodeText(int32_t code);

 private:
  EDeviceStep m_step = EDeviceStep::ListInputs;
  int32_t m_code = 0;
  bool m_failed = false;
};
