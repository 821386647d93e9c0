#pragma once
// The capture: the input device opened at the engine's rate as 32-bit
// samples of one or two channels, and the capture thread that reads it as the
// sound server delivers and feeds every frame,
// scaled by the input gain, to the measurement core, counting dropouts and
// clipping on the way (CMeasurementHealth).
//
// Threads: the controlling thread opens, starts, stops and closes and sets
// the gain. The capture thread reads and feeds; when the device fails it
// leaves and calls the device-lost handler. Shared words are atomics.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include "audio/CAudioDevice.h"
#include "audio/CMeasurementHealth.h"
#include "audio/CThreadStage.h"

class DeviceCatalogue;
class MeasurementCore;

class CaptureStream {
 public:
  // The device and the core outlive the capture.
  CaptureStream(CAudioDevice* device, MeasurementCore& core);
  ~CaptureStream();
  CaptureStream(const CaptureStream&) = delete;
  CaptureStream& operator=(const CaptureStream&) = delete;

  // The measurement's channels: both of a stereo input, the louder sample
  // of each frame recorded.
  static constexpr uint32_t kMeasurementChannels = 2;

  // Controlling thread: the handler run on the capture thread as it leaves
  // with a failure. It must not wait for other threads.
  void SetDeviceLostHandler(void* context, void (*handler)(void* context, DeviceError error));

  // Controlling thread: opens input `index` of the catalogue's list with
  // `channels` (1 or 2; a single channel counts as both). The input must
  // still be there: at that index or, should the list have moved, at another.
  DeviceError Open(const DeviceCatalogue& catalogue, int32_t index, uint32_t channels = kMeasurementChannels);
  // Controlling thread: starts the stream and the capture thread; what the
  // thread met in its first 100 ms.
  DeviceError Start();
  // Controlling thread: ends the capture thread (bounded) and releases the
  // stream and the endpoint.
  void Stop();
  void Close();

  // Controlling thread, before Start: the input channel (1 or 2) that carries
  // the electrical reference, the other being the microphone; kNoReference:
  // none, the louder sample of each frame recorded as before.
  static constexpr int32_t kNoReference = 0;
  void SetReferenceChannel(int32_t channel) { m_referenceChannel.store(channel); }
  int32_t ReferenceChannel() const { return m_referenceChannel.load(); }

  // Any thread.
  void SetGain(double gain) { m_gain.store(gain); }
  double Gain() const { return m_gain.load(); }
  bool ThreadAlive() const { return m_stage.Alive(); }
  // The stream is initialised (opened and not yet closed).
  bool Initialised() const { return m_client.load() != nullptr; }
  // What the capture thread left with (None while it runs or left well).
  DeviceError LastError() const { return m_error.load(); }
  // Controlling thread, no capture thread running: forgets the last error.
  void ClearError() { m_error.store(DeviceError::None); }
  // Frames fed to the core since the last start (any thread).
  int64_t FramesCaptured() const { return m_framesFed.load(std::memory_order_relaxed); }
  // The rate and the channels the input was opened with (0 before).
  int32_t Rate() const { return m_rate.load(); }
  uint32_t Channels() const { return m_channels.load(); }
  // Dropouts and clipping of the live measurement running or last run.
  const CMeasurementHealth& Health() const { return m_health; }
  // Controlling thread, before a start, so that nothing of the last one shows.
  void ResetHealth() { m_health.Reset(); }

  // A captured sample times 1.33 and the gain, limited to ±2147483647.
  static int32_t ScaleCaptured(int32_t sample, double gain);

 private:
  void ThreadProc();
  DeviceError RunLoop();
  // Data null: a hole, fed as silence.
  void Feed(const int32_t* data, uint32_t frames);
  // The index the chosen input has now; DeviceGone when it is nowhere.
  DeviceError FindInput(const DeviceCatalogue& catalogue, int32_t index, uint32_t& found) const;
  // The response point the next captured frame falls into (CMeasurementHealth).
  int32_t CapturePoint() const;
  void Release();

  CAudioDevice* m_device;
  MeasurementCore& m_core;
  void* m_lostContext = nullptr;
  void (*m_lostHandler)(void*, DeviceError) = nullptr;
  std::atomic<double> m_gain{1.0};
  std::atomic<int32_t> m_rate{0};
  std::atomic<uint32_t> m_channels{0};
  std::atomic<int32_t> m_referenceChannel{kNoReference};
  std::atomic<CAudioDevice*> m_client{nullptr};  // stream open
  std::atomic<bool> m_streaming{false};          // stream started
  CThreadStage m_stage;                          // the capture thread's life cycle
  std::atomic<DeviceError> m_error{DeviceError::None};
  std::atomic<int64_t> m_framesFed{0};
  std::mutex m_threadLock;  // creation and joining of the thread
  std::thread m_worker;
  CMeasurementHealth m_health;
};
