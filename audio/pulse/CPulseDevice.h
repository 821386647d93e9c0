#pragma once
// The engine's device interface on a PulseAudio server (or PipeWire's
// PulseAudio service): inputs are the server's sources, outputs its sinks (by
// description, in the server's order), the volume is the sink volume.

#include "audio/CAudioDevice.h"
#include "audio/pulse/CPulseCapture.h"
#include "audio/pulse/CPulseCatalogue.h"
#include "audio/pulse/CPulsePlayback.h"
#include "audio/pulse/CPulseServer.h"

class CPulseDevice : public CAudioDevice {
 public:
  CPulseDevice();
  ~CPulseDevice() override = default;

  // Reaches the server; false when none answers.
  bool Connect();
  std::string ServerMessage() const override { return m_server.LastServerError(); }
  bool DescribeDevices(std::string& text) override { return m_catalogue.Describe(text) == DeviceError::None; }
  uint32_t DropoutReports() const override { return m_capture.Holes() + m_playback.Xruns(); }

  DeviceError InputCount(uint32_t& count) override;
  DeviceError InputName(uint32_t index, char* name, size_t size) override;
  int32_t OutputCount() override;
  DeviceError OutputName(int32_t device, char* name, size_t size) override;
  DeviceError SetVolume(int32_t device, float level) override;
  DeviceError GetVolume(int32_t device, float& level) override;

  DeviceError OpenPlayback(int32_t device, uint32_t rate) override;
  DeviceError AwaitPlaybackRoom(uint32_t& frames, uint32_t atLeast, int32_t timeoutMs) override;
  DeviceError WritePlayback(const int16_t* frames, uint32_t count) override;
  DeviceError DropPlayback() override;
  void ClosePlayback() override;

  DeviceError OpenCapture(uint32_t index, uint32_t rate, uint32_t channels) override;
  DeviceError StartCapture() override;
  DeviceError StopCapture() override;
  DeviceError ReadCapture(const int32_t*& data, uint32_t& frames, int32_t timeoutMs) override;
  void CloseCapture() override;

  // Output devices listed besides the default-output entry.
  static constexpr int32_t kMaxOutputs = 31;

 private:
  // Sink name of output `device`, null for the default; false when unknown.
  bool SinkOf(int32_t device, const char*& sinkName) const;

  // Declared first: the streams go before the connection does.
  CPulseServer m_server;
  CPulseCatalogue m_catalogue;
  CPulseCapture m_capture;
  CPulsePlayback m_playback;
};
