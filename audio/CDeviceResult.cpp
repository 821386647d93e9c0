// The one table of device-layer texts.
#include "audio/CDeviceResult.h"

#include <cstdio>

#include "audio/CAudioDevice.h"

namespace {

struct CErrorName {
  uint32_t m_code;
  const char* m_text;
};

constexpr CErrorName kCaptureNames[] = {
    {0x00000000u, "NO PB!"},
    {0x08890001u, "AUDCLNT_S_BUFFER_EMPTY"},
    {0x08890002u, "AUDCLNT_S_THREAD_ALREADY_REGISTERED"},
    {0x08890003u, "AUDCLNT_S_POSITION_STALLED"},
    {0x80004003u, "E_POINTER"},
    {0x800401F0u, "CO_E_NOTINITIALIZED: you must call CoInitialize() before Pa_OpenStream()"},
    {0x80070057u, "E_INVALIDARG"},
    {0x88890001u, "AUDCLNT_E_NOT_INITIALIZED"},
    {0x88890002u, "AUDCLNT_E_ALREADY_INITIALIZED"},
    {0x88890003u, "AUDCLNT_E_WRONG_ENDPOINT_TYPE"},
    {0x88890004u, "AUDCLNT_E_DEVICE_INVALIDATED"},
    {0x88890005u, "AUDCLNT_E_NOT_STOPPED"},
    {0x88890006u, "AUDCLNT_E_BUFFER_TOO_LARGE"},
    {0x88890007u, "AUDCLNT_E_OUT_OF_ORDER"},
    {0x88890008u, "AUDCLNT_E_UNSUPPORTED_FORMAT"},
    {0x88890009u, "AUDCLNT_E_INVALID_SIZE"},
    {0x8889000Au, "AUDCLNT_E_DEVICE_IN_USE"},
    {0x8889000Bu, "AUDCLNT_E_BUFFER_OPERATION_PENDING"},
    {0x8889000Cu, "AUDCLNT_E_THREAD_NOT_REGISTERED"},
    {0x8889000Eu, "AUDCLNT_E_EXCLUSIVE_MODE_NOT_ALLOWED"},
    {0x8889000Fu, "AUDCLNT_E_ENDPOINT_CREATE_FAILED"},
    {0x88890010u, "AUDCLNT_E_SERVICE_NOT_RUNNING"},
    {0x88890011u, "AUDCLNT_E_EVENTHANDLE_NOT_EXPECTED"},
    {0x88890012u, "AUDCLNT_E_EXCLUSIVE_MODE_ONLY"},
    {0x88890013u, "AUDCLNT_E_BUFDURATION_PERIOD_NOT_EQUAL"},
    {0x88890014u, "AUDCLNT_E_EVENTHANDLE_NOT_SET"},
    {0x88890015u, "AUDCLNT_E_INCORRECT_BUFFER_SIZE"},
    {0x88890016u, "AUDCLNT_E_BUFFER_SIZE_ERROR"},
    {0x88890017u, "AUDCLNT_E_CPUUSAGE_EXCEEDED"},
    {0x88890018u, "AUDCLNT_E_BUFFER_ERROR"},
    {0x88890019u, "AUDCLNT_E_BUFFER_SIZE_NOT_ALIGNED"},
    {0x88890020u, "AUDCLNT_E_INVALID_DEVICE_PERIOD"},
};

constexpr CErrorName kOutputNames[] = {
    {kWaveBadDeviceId, "Bad device Id"},    {kWaveAllocated, "Ressource still allocated"},
    {kWaveNoDriver, "No driver available"}, {kWaveNoMemory, "Not enough memory"},
    {kWaveBadFormat, "Bad format"},         {kWaveSync, "Synchronization error"},
};

}  // namespace

std::string CDeviceResult::CaptureCodeText(int32_t code) {
  const char* text = "UNKNOWN ERROR";
  for (const auto& entry : kCaptureNames) {
    if (entry.m_code == static_cast<uint32_t>(code)) {
      text = entry.m_text;
      break;
    }
  }
  char prefix[16];
  std::snprintf(prefix, sizeof(prefix), "0x%X : ", static_cast<unsigned>(code));
  return std::string(prefix) + text + "\n";
}

const char* CDeviceResult::OutputCodeText(int32_t code) {
  for (const auto& entry : kOutputNames) {
    if (entry.m_code == static_cast<uint32_t>(code)) {
      return entry.m_text;
    }
  }
  return "";
}

std::string CDeviceResult::Text(const char* detail) const {
  const std::string server = detail != nullptr ? detail : "";
  switch (m_step) {
    case EDeviceStep::ListInputs:
      return "Not a valid Audio Input peripheral\n" + CaptureCodeText(m_code);
    case EDeviceStep::ChooseInput:
      return "Not a valid Audio Input peripheral";
    case EDeviceStep::OpenInput:
      return "Could Not Open this Audio Input Device: \n" + CaptureCodeText(m_code);
    case EDeviceStep::StartCapture:
      return "Sorry, the Audio Input thread could not be started...";
    case EDeviceStep::BuildSignal:
      return "no measurement signal for this frequency range";
    case EDeviceStep::OpenOutput:
      return std::string("Could Not Open the Audio Output Device: ") + OutputCodeText(m_code);
    case EDeviceStep::StartPlayback:
      return "Could not start Audio play thread";
    case EDeviceStep::Capture:
      return "the audio input stopped: " + CaptureCodeText(m_code) + server;
  }
  return "";
}
