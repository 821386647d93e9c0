/*
 * Implements the engine's device interface by forwarding to one server connection and to the
 * catalogue, capture and playback objects built on it. Output indices are positions in the sink
 * list last read by OutputCount, and a negative index means the default sink; input indices are
 * positions in the source list last read by InputCount or InputName. Descriptions are what callers
 * see, copied out and cut to fit their buffers.
 */
#include "audio/pulse/CPulseDevice.h"

#include <pulse/def.h>

#include <cstring>

#include "audio/CAudioBackend.h"

namespace {
// Copies at most size - 1 bytes and always terminates: size 4 with "Speakers" gives "Spe"; size 0
// writes nothing.
void CopyCut(char* to, size_t size, const char* from) {
  if (size == 0) {
    return;
  }
  const size_t n = strnlen(from, size - 1);
  std::memcpy(to, from, n);
  to[n] = '\0';
}
}  // namespace

std::unique_ptr<CAudioDevice> CreatePulseAudioDevice() {
  auto device = std::make_unique<CPulseDevice>();
  // The device is returned only once a server has answered.
  if (!device->Connect()) {
    return nullptr;
  }
  return device;
}

// m_server is declared first, so it is built before the three members that hold references to it.
CPulseDevice::CPulseDevice() : m_catalogue(m_server), m_capture(m_server), m_playback(m_server) {}

bool CPulseDevice::Connect() { return m_server.Connect() == DeviceError::None; }

// ---- lists and volume ---------------------------------------------------------

DeviceError CPulseDevice::InputCount(uint32_t& count) {
  const DeviceError error = m_catalogue.RefreshSources();
  // The count is taken even on failure; a failed refresh has cleared the list, so the count is 0.
  count = static_cast<uint32_t>(m_catalogue.Sources().m_count);
  return error;
}

DeviceError CPulseDevice::InputName(uint32_t index, char* name, size_t size) {
  // Read from the server as it is now: the engine checks, before opening,
  // that the input at this index is still the one it listed.
  const DeviceError error = m_catalogue.RefreshSources();
  if (error != DeviceError::None) {
    return error;
  }
  const char* description = m_catalogue.Sources().Description(static_cast<int32_t>(index));
  if (description == nullptr) {
    return m_server.Fail(PA_ERR_NOENTITY);  // gone since it was listed
  }
  CopyCut(name, size, description);
  return DeviceError::None;
}

int32_t CPulseDevice::OutputCount() {
  // The refresh error is ignored; a failed refresh leaves the list empty and the count 0.
  m_catalogue.RefreshSinks();
  const int32_t count = m_catalogue.Sinks().m_count;
  // The list holds up to 32 sinks, but only 31 are offered.
  return count < kMaxOutputs ? count : kMaxOutputs;
}

DeviceError CPulseDevice::OutputName(int32_t device, char* name, size_t size) {
  // No refresh here, so the index refers to the list that OutputCount counted.
  const char* description = m_catalogue.Sinks().Description(device);
  if (description == nullptr) {
    return DeviceError::NoSuchDevice;
  }
  CopyCut(name, size, description);
  return DeviceError::None;
}

bool CPulseDevice::SinkOf(int32_t device, const char*& sinkName) const {
  sinkName = nullptr;
  if (device < 0) {
    // A negative device maps to a null sink name, which stands for the default sink.
    return true;
  }
  sinkName = m_catalogue.Sinks().Name(device);
  return sinkName != nullptr;
}

DeviceError CPulseDevice::SetVolume(int32_t device, float level) {
  const char* sink = nullptr;
  return SinkOf(device, sink) ? m_catalogue.SetVolume(sink, level) : DeviceError::NoSuchDevice;
}

DeviceError CPulseDevice::GetVolume(int32_t device, float& level) {
  const char* sink = nullptr;
  return SinkOf(device, sink) ? m_catalogue.GetVolume(sink, level) : DeviceError::NoSuchDevice;
}

// ---- playback ------------------------------------------------------------------

DeviceError CPulseDevice::OpenPlayback(int32_t device, uint32_t rate) {
  const char* sink = nullptr;
  return SinkOf(device, sink) ? m_playback.Open(sink, rate) : DeviceError::NoSuchDevice;
}

DeviceError CPulseDevice::AwaitPlaybackRoom(uint32_t& frames, uint32_t atLeast, int32_t timeoutMs) {
  return m_playback.AwaitRoom(frames, atLeast, timeoutMs);
}

DeviceError CPulseDevice::WritePlayback(const int16_t* frames, uint32_t count) {
  return m_playback.Write(frames, count);
}

DeviceError CPulseDevice::DropPlayback() { return m_playback.Drop(); }

void CPulseDevice::ClosePlayback() { m_playback.Close(); }

// ---- capture -------------------------------------------------------------------

DeviceError CPulseDevice::OpenCapture(uint32_t index, uint32_t rate, uint32_t channels) {
  // Any earlier stream is closed before the source is looked up.
  m_capture.Close();
  const DeviceError connected = m_server.Connect();
  if (connected != DeviceError::None) {
    return connected;
  }
  // The source whose name was read last at this index: the one the engine
  // has just checked. Should it have gone since, the stream will not open.
  const char* name = m_catalogue.Sources().Name(static_cast<int32_t>(index));
  if (name == nullptr) {
    return m_server.Fail(PA_ERR_NOENTITY);
  }
  return m_capture.Open(name, rate, channels);
}

DeviceError CPulseDevice::StartCapture() { return m_capture.Start(); }

DeviceError CPulseDevice::StopCapture() { return m_capture.Stop(); }

DeviceError CPulseDevice::ReadCapture(const int32_t*& data, uint32_t& frames, int32_t timeoutMs) {
  return m_capture.Read(data, frames, timeoutMs);
}

void CPulseDevice::CloseCapture() { m_capture.Close(); }
