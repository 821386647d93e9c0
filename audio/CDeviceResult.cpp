// The one table of device-layer texts.
#include "audio/CDeviceResult.h"

#include <cstdio>

namespace {

// Pairs each DeviceError with the words that Text and LostText use. ErrorOfCode accepts only codes
// listed here; any other code comes back as Failed.
struct ErrorWords {
  DeviceError m_error;
  const char* m_text;
};

constexpr ErrorWords kErrorTexts[] = {
    {DeviceError::None, "no error"},
    {DeviceError::ServerUnreachable, "no sound server is running or it cannot be reached"},
    {DeviceError::ServerStopped, "the sound server stopped"},
    {DeviceError::DeviceGone, "the device is gone"},
    {DeviceError::NoSuchDevice, "there is no such device"},
    {DeviceError::DeviceBusy, "the device is in use by another program"},
    {DeviceError::FormatRefused, "the device does not take 48000 Hz samples"},
    {DeviceError::NotOpen, "the device is not open"},
    {DeviceError::ListChanged, "the device list has changed; list the devices again"},
    {DeviceError::NoThread, "the system could not start one more thread"},
    {DeviceError::Failed, "the sound server refused"},
};

// A device that is not there any more, whichever way the layer saw it.
bool IsGone(DeviceError error) { return error == DeviceError::DeviceGone || error == DeviceError::NoSuchDevice; }

// An empty explanation adds nothing, so no bare " ()" appears; "Connection terminated" becomes "
// (Connection terminated)".
std::string InParentheses(const std::string& text) { return text.empty() ? "" : " (" + text + ")"; }

}  // namespace

// Only Failure sets m_failed, so a default-constructed or Success result is Ok. The builders below
// return *this, so they chain: Failure(step, e).Naming(x).Explained(m).
CDeviceResult CDeviceResult::Failure(EDeviceStep step, DeviceError error) {
  CDeviceResult result;
  result.m_step = step;
  result.m_error = error;
  result.m_failed = true;
  return result;
}

CDeviceResult& CDeviceResult::Naming(const char* device) {
  // A null name is stored as empty, and DeviceWords then leaves it out, giving just "The input
  // device".
  m_device = device != nullptr ? device : "";
  return *this;
}

CDeviceResult& CDeviceResult::Explained(const std::string& serverMessage) {
  m_serverMessage = serverMessage;
  return *this;
}

CDeviceResult& CDeviceResult::CutAt(double seconds) {
  m_cutAt = seconds;
  return *this;
}

// A linear search of the table. A code that is negative, too large or unlisted maps to Failed,
// never to an unlisted enum value.
DeviceError CDeviceResult::ErrorOfCode(int32_t code) {
  for (const auto& entry : kErrorTexts) {
    if (static_cast<int32_t>(entry.m_error) == code) {
      return entry.m_error;
    }
  }
  return DeviceError::Failed;
}

const char* CDeviceResult::ErrorText(DeviceError error) {
  for (const auto& entry : kErrorTexts) {
    if (entry.m_error == error) {
      return entry.m_text;
    }
  }
  return kErrorTexts[static_cast<int32_t>(DeviceError::Failed)].m_text;
}

std::string CDeviceResult::DeviceWords(bool input) const {
  std::string words = input ? "The input device" : "The output device";
  return m_device.empty() ? words : words + " " + m_device;
}

// A device lost in the middle of a measurement.
std::string CDeviceResult::LostText(bool input) const {
  // The buffer holds the time clause. snprintf truncates anything longer rather than writing past
  // it, and a negative m_cutAt leaves it empty.
  char at[48] = "";
  // A stopped server names no device, since it takes input and output down alike. For example:
  // "The sound server stopped (Connection terminated): the measurement was cut at 6.2 s."
  if (m_error == DeviceError::ServerStopped) {
    if (m_cutAt >= 0.0) {
      std::snprintf(at, sizeof at, ": the measurement was cut at %.1f s", m_cutAt);
    }
    return "The sound server stopped" + InParentheses(m_serverMessage) + at + ".";
  }
  if (m_cutAt >= 0.0) {
    // For device errors the clause is shorter, e.g. " at 6.2 s".
    std::snprintf(at, sizeof at, " at %.1f s", m_cutAt);
  }
  if (IsGone(m_error)) {
    return DeviceWords(input) + " went away" + at + ".";
  }
  // For example: "The output device X stopped at 6.2 s: the device is in use by another program."
  return DeviceWords(input) + " stopped" + at + ": " + ErrorText(m_error) + InParentheses(m_serverMessage) + ".";
}

std::string CDeviceResult::Text() const {
  // The reason is built for every step, though only ListInputs, OpenInput, StartCapture and
  // OpenOutput show it.
  const std::string reason = ErrorText(m_error) + InParentheses(m_serverMessage) + ".";
  switch (m_step) {
    case EDeviceStep::ListInputs:
      return "No input device could be listed: " + reason;
    case EDeviceStep::ChooseInput:
      return DeviceWords(true) + " is not one of the listed ones.";
    case EDeviceStep::OpenInput:
    case EDeviceStep::StartCapture:
      // A gone device gets a fixed sentence, without error text or server message.
      if (IsGone(m_error)) {
        return DeviceWords(true) + " is gone: it was unplugged or removed from the sound server.";
      }
      return DeviceWords(true) +
             (m_step == EDeviceStep::OpenInput ? " could not be opened: " : " could not be started: ") + reason;
    case EDeviceStep::BuildSignal:
      return "There is no measurement signal for this frequency range.";
    case EDeviceStep::OpenOutput:
      if (IsGone(m_error)) {
        return DeviceWords(false) + " is gone: it was unplugged or removed from the sound server.";
      }
      return DeviceWords(false) + " could not be opened: " + reason;
    case EDeviceStep::StartPlayback:
      return "The measurement signal could not be played on the output device" +
             (m_device.empty() ? "" : " " + m_device) + ".";
    case EDeviceStep::Capture:
      return LostText(true);
    case EDeviceStep::Playback:
      return LostText(false);
  }
  // Reached only for a step value outside the enum.
  return "";
}
