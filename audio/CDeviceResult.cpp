// The one table of device-layer texts.
#include "audio/CDeviceResult.h"

#include <cstdio>

#include "audio/CAudioDevice.h"

namespace {

struct CCodeText {
  int32_t m_code;
  const char* m_text;
};

constexpr CCodeText kCaptureTexts[] = {
    {kAudioOk, "no error"},
    {kAudioServiceNotRunning, "the sound server is not running or cannot be reached"},
    {kAudioDeviceInvalidated, "the device is gone"},
    {kAudioDeviceInUse, "the device is in use by another program"},
    {kAudioUnsupportedFormat, "the device does not take 32-bit stereo samples at 48000 Hz"},
    {kAudioNotInitialized, "the device is not open"},
    {kAudioInvalidArg, "there is no such device"},
    {kAudioUnexpected, "the device list has changed or the sound server answered unexpectedly"},
};
constexpr const char* kOtherCaptureText = "the sound system failed";

constexpr CCodeText kOutputTexts[] = {
    {kWaveOk, "no error"},
    {kWaveBadDeviceId, "there is no such output device"},
    {kWaveAllocated, "the output device is in use by another program"},
    {kWaveNoDriver, "no sound server or output device is available"},
    {kWaveNoMemory, "there is not enough memory"},
    {kWaveBadFormat, "the output device does not take 16-bit stereo samples at 48000 Hz"},
    {kWaveSync, "the output device cannot be used this way"},
};
constexpr const char* kOtherOutputText = "the output device failed";

template <size_t N>
const char* Find(const CCodeText (&table)[N], int32_t code, const char* other) {
  for (const auto& entry : table) {
    if (entry.m_code == code) {
      return entry.m_text;
    }
  }
  return other;
}

std::string Quoted(const std::string& device) { return device.empty() ? "" : " \"" + device + "\""; }

}  // namespace

CDeviceResult CDeviceResult::Failure(EDeviceStep step, int32_t code) {
  CDeviceResult result;
  result.m_step = step;
  result.m_code = code;
  result.m_failed = true;
  return result;
}

CDeviceResult& CDeviceResult::Naming(const char* device) {
  m_device = device != nullptr ? device : "";
  return *this;
}

CDeviceResult& CDeviceResult::Explained(const char* serverMessage) {
  m_serverMessage = serverMessage != nullptr ? serverMessage : "";
  return *this;
}

CDeviceResult& CDeviceResult::CutAt(double seconds) {
  m_cutAt = seconds;
  return *this;
}

const char* CDeviceResult::CaptureCodeText(int32_t code) { return Find(kCaptureTexts, code, kOtherCaptureText); }

const char* CDeviceResult::OutputCodeText(int32_t code) { return Find(kOutputTexts, code, kOtherOutputText); }

std::string CDeviceResult::Text() const {
  const std::string server = m_serverMessage.empty() ? "" : " (" + m_serverMessage + ")";
  switch (m_step) {
    case EDeviceStep::ListInputs:
      return std::string("No input device could be listed: ") + CaptureCodeText(m_code) + server + ".";
    case EDeviceStep::ChooseInput:
      return "The chosen input device" + Quoted(m_device) + " is not one of the listed ones.";
    case EDeviceStep::OpenInput:
      return "The input device" + Quoted(m_device) + " could not be opened: " + CaptureCodeText(m_code) + server + ".";
    case EDeviceStep::StartCapture:
      return "The input device" + Quoted(m_device) + " could not be started: " + CaptureCodeText(m_code) + server + ".";
    case EDeviceStep::BuildSignal:
      return "There is no measurement signal for this frequency range.";
    case EDeviceStep::OpenOutput:
      return "The output device" + Quoted(m_device) + " could not be opened: " + OutputCodeText(m_code) + server + ".";
    case EDeviceStep::StartPlayback:
      return "The measurement signal could not be played on the output device" + Quoted(m_device) + ".";
    case EDeviceStep::Capture: {
      std::string text = m_code == kAudioServiceNotRunning ? "The sound server stopped"
                                                           : "The input device" + Quoted(m_device) + " stopped";
      text += server;
      if (m_cutAt >= 0.0) {
        char at[48];
        std::snprintf(at, sizeof at, ": the measurement was cut at %.1f s", m_cutAt);
        text += at;
      } else if (m_code != kAudioServiceNotRunning) {
        text += std::string(": ") + CaptureCodeText(m_code);
      }
      return text + ".";
    }
  }
  return "";
}
