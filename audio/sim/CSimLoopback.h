#pragma once
// The simulated loopback pair: the output "Simulated loudspeaker" and the input
// "Simulated microphone". What is played on the output comes back on the input
// through the virtual loudspeaker (CSimLoudspeaker). A clock thread of its own
// plays one tick of 128 frames at a time: in real time by default, or in fast
// mode as fast as the engine consumes (the output then never runs dry and the
// microphone never overflows, so a whole measurement takes a fraction of its
// real duration).

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "audio/CAudioDevice.h"
#include "audio/sim/CSimLoudspeaker.h"

class CSimLoopback : public CAudioDevice {
 public:
  static constexpr const char* kOutputName = "Simulated loudspeaker";
  static constexpr const char* kInputName = "Simulated microphone";
  static constexpr int32_t kRate = 48000;
  static constexpr uint32_t kTickFrames = 128;
  static constexpr uint32_t kOutputCapacity = 512 * kTickFrames;  // frames
  static constexpr uint32_t kQueueCapacity = 512;                 // headers
  static constexpr uint32_t kInputCapacity = 128 * kTickFrames;   // frames

  explicit CSimLoopback(bool fast);
  ~CSimLoopback() override;

  // A muted microphone delivers its packets flagged silent.
  void SetInputMuted(bool muted);
  // Switches between real-time pacing and fast mode while running.
  void SetFast(bool fast);

  int32_t CaptureEndpointCount(uint32_t& count) override;
  int32_t CaptureEndpointName(uint32_t index, char* name, size_t size) override;
  int32_t OutputDeviceCount() override;
  int32_t OutputProductName(int32_t device, char* name, size_t size) override;
  bool EnumerateOutputDescriptions(bool (*add)(void*, const char*), void* context) override;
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

 private:
  struct CQueued {
    CWaveHeader* m_header;
    uint64_t m_end;  // output position after its last frame
  };
  // Buffers played: taken under m_lock, reported once it is released.
  struct CDone {
    CQueued m_buffers[kQueueCapacity];
    uint32_t m_count = 0;
    WaveOutCallback m_callback = nullptr;
    void* m_context = nullptr;
  };
  void Run();
  bool BatchingUnheard() const;
  bool ReadyForTick() const;
  void Tick();
  void PlayUnheard();
  // These three with m_lock held.
  void PlayAllQueued(CDone& done);
  uint64_t PlayOneTick(CDone& done);
  void TakeDone(CDone& done, bool all);
  static void Notify(const CDone& done);
  static bool IsOutput(int32_t device);

  bool m_fast;
  std::mutex m_lock;
  std::condition_variable m_wake;
  bool m_stopping = false;

  // output
  bool m_outputOpen = false;
  WaveOutCallback m_callback = nullptr;
  void* m_context = nullptr;
  float m_volume = 1.0f;
  int32_t m_output[kOutputCapacity];  // left + right of the queued frames
  uint64_t m_written = 0;             // frames queued so far
  uint64_t m_played = 0;              // frames played so far
  std::chrono::steady_clock::time_point m_lastWrite;
  CQueued m_queue[kQueueCapacity];
  uint32_t m_queueHead = 0;
  uint32_t m_queueCount = 0;

  // input
  bool m_endpointOpen = false;
  bool m_initialised = false;
  bool m_started = false;
  bool m_muted = false;
  int32_t m_input[kInputCapacity * 2];
  uint32_t m_inputHead = 0;  // frame index of the oldest frame
  uint32_t m_inputCount = 0;
  int32_t m_packet[kTickFrames * 2];
  uint64_t m_overruns = 0;

  CSimLoudspeaker m_speaker;  // clock thread only
  std::thread m_clock;
};
