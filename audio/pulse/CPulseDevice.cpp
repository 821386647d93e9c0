#include "audio/pulse/CPulseDevice.h"

#include "audio/CAudioBackend.h"
#include "audio/pulse/CPulseError.h"

#include <pulse/def.h>

#include <cstdio>
#include <cstring>

namespace {
void CopyCut(char* to, size_t size, const char* from, size_t maxChars) {
  if (size == 0) {
    return;
  }
  size_t n = std::strlen(from);
  n = n < maxChars ? n : maxChars;
  n = n < size - 1 ? n : size - 1;
  std::memcpy(to, from, n);
  to[n] = '\0';
}

bool IsPcm32Stereo(const CAudioFormat& format) {
  const bool pcm =
      format.m_tag == kFormatPcm || (format.m_tag == kFormatExtensible && format.m_subFormat == kFormatPcm);
  return pcm && format.m_bits == 32 && format.m_channels == CPulseCapture::kChannels &&
         format.m_blockAlign == CPulseCapture::kFrameBytes && format.m_rate > 0;
}
}  // namespace

std::unique_ptr<CAudioDevice> CreatePulseAudioDevice() {
  auto device = std::make_unique<CPulseDevice>();
  if (!device->Connect()) {
    return nullptr;
  }
  return device;
}

CPulseDevice::CPulseDevice() : m_catalogue(m_server), m_capture(m_server), m_playback(m_server) {}

bool CPulseDevice::Connect() { return m_server.Connect() == kAudioOk; }

// ---- catalogue -------------------------------------------------------------

int32_t CPulseDevice::CaptureEndpointCount(uint32_t& count) {
  count = 0;
  const int32_t code = m_catalogue.RefreshSources();
  count = static_cast<uint32_t>(m_catalogue.Sources().m_count);
  return code;
}

int32_t CPulseDevice::CaptureEndpointName(uint32_t index, char* name, size_t size) {
  // Read from the server as it is now: the engine checks, before opening,
  // that the endpoint at this index is still the one it listed.
  const int32_t code = m_catalogue.RefreshSources();
  if (code != kAudioOk) {
    return code;
  }
  const char* description = m_catalogue.Sources().Description(static_cast<int32_t>(index));
  if (description == nullptr) {
    return m_server.Fail(PA_ERR_NOENTITY);  // gone since it was listed
  }
  CopyCut(name, size, description, size);
  return kAudioOk;
}

int32_t CPulseDevice::OutputDeviceCount() {
  m_catalogue.RefreshSinks();
  const int32_t count = m_catalogue.Sinks().m_count;
  return count < kMaxOutputs ? count : kMaxOutputs;
}

int32_t CPulseDevice::OutputProductName(int32_t device, char* name, size_t size) {
  const char* description = m_catalogue.Sinks().Description(device);
  if (description == nullptr) {
    return kWaveBadDeviceId;
  }
  CopyCut(name, size, description, kProductNameChars);
  return kWaveOk;
}

bool CPulseDevice::EnumerateOutputDescriptions(bool (*add)(void* context, const char* description), void* context) {
  const CPulseDeviceList& sinks = m_catalogue.Sinks();
  for (int32_t i = 0; i < sinks.m_count; ++i) {
    if (!add(context, sinks.Description(i))) {
      break;
    }
  }
  return sinks.m_count > 0;
}

bool CPulseDevice::SinkOf(int32_t device, const char*& sinkName) const {
  sinkName = nullptr;
  if (device < 0) {
    return true;
  }
  sinkName = m_catalogue.Sinks().Name(device);
  return sinkName != nullptr;
}

int32_t CPulseDevice::SetMasterVolume(int32_t device, float level) {
  const char* sink = nullptr;
  if (!SinkOf(device, sink)) {
    return kAudioInvalidArg;
  }
  return m_catalogue.SetVolume(sink, level);
}

int32_t CPulseDevice::GetMasterVolume(int32_t device, float& level) {
  const char* sink = nullptr;
  if (!SinkOf(device, sink)) {
    return kAudioInvalidArg;
  }
  return m_catalogue.GetVolume(sink, level);
}

// ---- wave output -----------------------------------------------------------

int32_t CPulseDevice::OpenWaveOut(int32_t device, const CAudioFormat& format, WaveOutCallback callback, void* context) {
  const char* sink = nullptr;
  if (!SinkOf(device, sink)) {
    return kWaveBadDeviceId;
  }
  if (format.m_tag != kFormatPcm || format.m_bits != 16 || format.m_channels != CPulsePlayback::kChannels) {
    return kWaveBadFormat;
  }
  return PulseWaveCode(m_playback.Open(sink, format.m_rate, callback, context));
}

int32_t CPulseDevice::PrepareHeader(CWaveHeader& header) { return m_playback.Prepare(header); }

int32_t CPulseDevice::UnprepareHeader(CWaveHeader& header) { return m_playback.Unprepare(header); }

int32_t CPulseDevice::WriteHeader(CWaveHeader& header) { return m_playback.Write(header); }

int32_t CPulseDevice::ResetWaveOut() { return m_playback.Reset(); }

int32_t CPulseDevice::CloseWaveOut() { return m_playback.Close(); }

// ---- capture ---------------------------------------------------------------

int32_t CPulseDevice::OpenCaptureEndpoint(uint32_t index) {
  CloseCaptureEndpoint();
  // The source whose name was read last at this index: the one the engine
  // has just checked. Should it have gone since, the stream will not open.
  const char* name = m_catalogue.Sources().Name(static_cast<int32_t>(index));
  if (name == nullptr) {
    return kAudioDeviceInvalidated;
  }
  std::snprintf(m_captureSource, sizeof m_captureSource, "%s", name);
  return kAudioOk;
}

int32_t CPulseDevice::GetCaptureMixFormat(CAudioFormat& format) {
  if (m_captureSource[0] == '\0') {
    return kAudioNotInitialized;
  }
  pa_sample_spec sampleSpec{};
  const int32_t code = m_catalogue.SourceSampleSpec(m_captureSource, sampleSpec);
  if (code != kAudioOk) {
    return code;
  }
  const bool isFloat = sampleSpec.format == PA_SAMPLE_FLOAT32LE || sampleSpec.format == PA_SAMPLE_FLOAT32BE;
  const auto bytes = static_cast<uint16_t>(pa_sample_size(&sampleSpec));
  format = CAudioFormat{};
  format.m_tag = isFloat ? kFormatFloat : kFormatPcm;
  format.m_channels = sampleSpec.channels;
  format.m_rate = sampleSpec.rate;
  format.m_blockAlign = static_cast<uint16_t>(bytes * sampleSpec.channels);
  format.m_bytesPerSecond = sampleSpec.rate * format.m_blockAlign;
  format.m_bits = static_cast<uint16_t>(bytes * 8);
  return kAudioOk;
}

int32_t CPulseDevice::GetCaptureDevicePeriod(int64_t& period) {
  period = kCapturePeriod;
  return m_captureSource[0] == '\0' ? kAudioNotInitialized : kAudioOk;
}

int32_t CPulseDevice::InitializeCapture(const CAudioFormat& format, int64_t duration) {
  if (m_captureSource[0] == '\0') {
    return kAudioNotInitialized;
  }
  if (!IsPcm32Stereo(format)) {
    return kAudioUnsupportedFormat;
  }
  if (duration <= 0) {
    return kAudioInvalidArg;
  }
  const auto fragment = static_cast<uint32_t>(kCapturePeriod * format.m_rate / kUnitsPerSecond);
  const int32_t code = m_capture.Open(m_captureSource, format.m_rate, fragment);
  if (code == kAudioOk) {
    m_captureBufferFrames = static_cast<uint32_t>(duration * format.m_rate / kUnitsPerSecond);
  }
  return code;
}

int32_t CPulseDevice::GetCaptureBufferSize(uint32_t& frames) {
  frames = m_captureBufferFrames;
  return m_captureBufferFrames > 0 ? kAudioOk : kAudioNotInitialized;
}

int32_t CPulseDevice::StartCaptureStream() { return m_capture.Start(); }

int32_t CPulseDevice::StopCaptureStream() { return m_capture.Stop(); }

int32_t CPulseDevice::GetNextPacketSize(uint32_t& frames) { return m_capture.NextPacket(frames); }

int32_t CPulseDevice::GetCaptureBuffer(const int32_t*& data, uint32_t& frames, uint32_t& flags) {
  bool silent = false;
  const int32_t code = m_capture.Packet(data, frames, silent);
  flags = silent ? kPacketSilent : 0;
  return code;
}

int32_t CPulseDevice::ReleaseCaptureBuffer(uint32_t) { return m_capture.Release(); }

void CPulseDevice::CloseCaptureEndpoint() {
  m_capture.Close();
  m_captureSource[0] = '\0';
  m_captureBufferFrames = 0;
}
