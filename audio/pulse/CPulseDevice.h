#pragma once
// The engine's device interface on a PulseAudio server: capture endpoints are
// the server's sources, output devices its sinks (by description, in the
// server's order), the master volume is the sink volume.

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
  const char* LastErrorDetail() const override { return m_server.LastServerError(); }
  bool DescribeDevices(std::string& text) override { return m_catalogue.Describe(text) == kAudioOk; }
  uint32_t DropoutReports() const override { return m_capture.Holes() + m_playback.Xruns(); }

  int32_t CaptureEndpointCount(uint32_t& count) override;
  int32_t CaptureEndpointName(uint32_t index, char* name, size_t size) override;
  int32_t OutputDeviceCount() override;
  int32_t OutputProductName(int32_t device, char* name, size_t size) override;
  bool EnumerateOutputDescriptions(bool (*add)(void* context, const char* description), void* context) override;
  int32_t SetMasterVolume(int32_t device, float level) override;
  int32_t GetMasterVolume(int32_t device, float& level) override;

  int32_t OpenWaveOut(int32_t device, const CAudioFormat& format, WaveOutCallback callback, void* context) override;
  int32_t PrepareHeader(CWaveHeader& header) override;
  int32_t UnprepareHeader(CWaveHeader& header) override;
  int32_t WriteHeader(CWaveHeader& header) override;
  int32_t ResetWaveOut() override;
  int32_t CloseWaveOut() override;

  int32_t OpenCaptureEndpoint(uint32_t index) override;
  int32_t GetCaptureMixFormat(CAudioFormat& format) override;
  int32_t GetCaptureDevicePeriod(int64_t& period) override;
  int32_t InitializeCapture(const CAudioFormat& format, int64_t duration) override;
  int32_t GetCaptureBufferSize(uint32_t& frames) override;
  int32_t StartCaptureStream() override;
  int32_t StopCaptureStream() override;
  int32_t GetNextPacketSize(uint32_t& frames) override;
  int32_t GetCaptureBuffer(const int32_t*& data, uint32_t& frames, uint32_t& flags) override;
  int32_t ReleaseCaptureBuffer(uint32_t frames) override;
  void CloseCaptureEndpoint() override;

  // Output devices listed besides the default-output entry.
  static constexpr int32_t kMaxOutputs = 31;
  // Short output names are cut like the product names of the wave output.
  static constexpr size_t kProductNameChars = 31;
  // The capture period: reads of 10 ms (100-ns units). Longer reads make
  // PipeWire run longer graph cycles (fewer missed ones on a busy machine),
  // but its capture then lags by far more than 50 ms: kept at 10 ms.
  static constexpr int64_t kCapturePeriod = 100000;
  static constexpr int64_t kUnitsPerSecond = 10000000;

 private:
  // Sink name of output `device`, null for the default; false when unknown.
  bool SinkOf(int32_t device, const char*& sinkName) const;

  // Declared first: the streams go before the connection does.
  CPulseServer m_server;
  CPulseCatalogue m_catalogue;
  CPulseCapture m_capture;
  CPulsePlayback m_playback;
  char m_captureSource[CPulseDeviceList::kTextSize] = {};
  uint32_t m_captureBufferFrames = 0;
};
