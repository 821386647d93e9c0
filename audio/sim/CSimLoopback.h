#pragma once
// The simulated loopback pair: the output "Simulated loudspeaker" and the input
// "Simulated microphone". What is played on the output comes back on the input
// through the virtual loudspeaker (CSimLoudspeaker). A clock thread of its own
// plays one tick of 128 frames at a time: in real time by default, or in fast
// mode as fast as the engine consumes (the output then never runs dry and the
// microphone never overflows, so a whole measurement takes a fraction of its
// real duration). Its "server" asks for playback and delivers capture in
// whole ticks.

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
  static constexpr uint32_t kInputCapacity = 128 * kTickFrames;   // frames
  // The most a read hands over at once.
  static constexpr uint32_t kReadFrames = 8 * kTickFrames;

  explicit CSimLoopback(bool fast);
  ~CSimLoopback() override;

  // Any thread: a muted microphone delivers holes (silence).
  void SetInputMuted(bool muted);
  // Any thread: switches between real-time pacing and fast mode while running.
  void SetFast(bool fast);
  // Any thread: a two-channel capture carries, as its second channel, what
  // the output played (16-bit full scale widened to 32 bits) instead of the
  // microphone: a loopback reference for the timing of the played signal.
  void SetPlayedOnSecondChannel(bool played);
  // Any thread: the output or the input is unplugged (or plugged back): it
  // leaves the lists, and a stream open on it fails as the device gone.
  void UnplugOutput(bool unplugged);
  void UnplugInput(bool unplugged);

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
  uint32_t DropoutReports() const override;

 private:
  void Run();
  bool BatchingUnheard() const;
  bool ReadyForTick() const;
  void Tick();
  void PlayUnheard();
  // With m_lock held: the free output frames, in whole ticks.
  uint32_t Room() const;
  static bool IsOutput(int32_t device);

  bool m_fast;
  mutable std::mutex m_lock;
  std::condition_variable m_wake;      // the clock
  std::condition_variable m_room;      // the writer
  std::condition_variable m_captured;  // the reader
  bool m_stopping = false;

  // output
  bool m_outputOpen = false;
  bool m_outputUnplugged = false;
  float m_volume = 1.0f;
  int32_t m_output[kOutputCapacity];  // left + right of the queued frames
  uint64_t m_written = 0;             // frames queued so far
  uint64_t m_played = 0;              // frames played so far
  bool m_heardSinceOpen = false;      // something was played since the open
  bool m_starved = false;             // ran dry; a dropout if more is written
  std::chrono::steady_clock::time_point m_lastWrite;

  // input
  bool m_captureOpen = false;
  bool m_inputUnplugged = false;
  bool m_started = false;
  bool m_muted = false;
  bool m_playedOnSecond = false;
  uint32_t m_channels = 0;
  int32_t m_input[kInputCapacity * 2];  // heard, played
  uint32_t m_inputHead = 0;             // frame index of the oldest frame
  uint32_t m_inputCount = 0;
  int32_t m_read[kReadFrames * kMaxCaptureChannels];
  uint32_t m_dropouts = 0;  // overruns of the input, underruns of the output

  CSimLoudspeaker m_speaker;  // clock thread only
  std::thread m_clock;
};
