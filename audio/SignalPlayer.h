#pragma once
// The player: the output device and the playback thread that keeps it fed,
// from the measurement signal while a measurement runs, from a loaded
// recording while one is replayed (each replayed sample also enters the
// measurement core), with silence otherwise; and the one-shot end of the
// output a little after a sweep or a replay is over.
//
// Threads: the controlling thread opens, starts, stops and closes, and loads
// recordings while no playback thread runs. The playback thread fills and
// queues buffers. The device's notification thread calls OnOutputEvent. The
// end timer's thread runs EndPlayback. The words they share are atomics.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include "audio/CAudioDevice.h"
#include "audio/CAutoResetEvent.h"
#include "audio/COneShotTimer.h"
#include "audio/CThreadStage.h"
#include "common/CBulkMemory.h"

class MeasurementCore;
class MeasurementSignal;

class SignalPlayer {
 public:
  static constexpr int32_t kPlayBuffers = 128;
  static constexpr int32_t kFramesPerBuffer = 128;
  static constexpr int32_t kFrameBytes = 4;  // 16-bit stereo
  static constexpr int32_t kPlayBufferBytes = kFramesPerBuffer * kFrameBytes;
  static constexpr int32_t kOutputScale = 65535;

  // The device, the core and the signal outlive the player.
  SignalPlayer(CAudioDevice* device, MeasurementCore& core, const MeasurementSignal& signal);
  ~SignalPlayer();
  SignalPlayer(const SignalPlayer&) = delete;
  SignalPlayer& operator=(const SignalPlayer&) = delete;

  // Controlling thread: the handler run on the playback thread when the
  // loaded recording is used up. It must not wait for other threads.
  void SetReplayEndHandler(void* context, void (*handler)(void* context));

  // Controlling thread: opens output `device` (kDefaultOutput: the default)
  // at the signal's rate; a wave-output code.
  int32_t OpenOutput(int32_t device);
  // Controlling thread (or the end timer): stops playing and closes; false
  // when the device refused to close.
  bool CloseOutput();
  // Controlling thread: starts the playback thread on the open output.
  bool StartPlayback();
  // Controlling thread (or the end timer): ends the playback thread and
  // closes the output; bounded.
  void StopPlayback();
  // Any thread: EndPlayback runs once after `delayMs` on the timer thread.
  void SchedulePlaybackEnd(int32_t delayMs);

  // Controlling thread, no playback thread running (or the replay-end
  // handler): the recording to replay; the player owns it.
  void LoadRecording(CBulkArray<int16_t> samples, int32_t count);
  void FreeRecording();
  // Any thread: samples of the loaded recording not played yet count from
  // here; 0 once it is used up or freed.
  int32_t LoadedCount() const { return m_loadedCount.load(); }
  bool HasRecording() const { return static_cast<bool>(m_loadedSamples); }
  // Any thread: stops the replay of the loaded recording (the samples stay).
  void ForgetLoadedCount() { m_loadedCount.store(0); }

  // Any thread.
  bool OutputOpen() const { return m_output.load() != nullptr; }
  // The device has confirmed the open and not yet the close.
  bool OutputConfirmed() const { return m_outputOpen.load() != 0; }
  bool PlaybackThreadExists() const { return m_playStage.Exists(); }
  // Position of the next signal sample to play.
  int32_t SignalPosition() const { return m_signalPosition.load(); }
  // An end of playback running on the timer thread.
  bool Ending() const { return m_endBusy.load() != 0; }

  // A signal or recording sample as played: (s · 65535) >> 16.
  static int32_t PlayedSample(int32_t sample) { return (sample * kOutputScale) >> 16; }

  // Playback thread (and tests, with the output open): fills buffer `buffer`
  // from the signal or the recording and queues it; false when it could not.
  bool FillSweepBuffer(int32_t buffer);
  bool FillReplayBuffer(int32_t buffer);
  // The bytes of buffer `buffer` (16-bit little-endian stereo frames).
  const uint8_t* BufferBytes(int32_t buffer) const { return m_playBuffers[buffer]; }
  // Playback thread: prepares every buffer with the device; false on refusal.
  bool PrepareBuffers();

 private:
  static void OnOutputEvent(void* context, EWaveMessage message, CWaveHeader* header);
  static void RunEndPlayback(void* context);
  // Timer thread: the sweep is over; the thread stops and the output closes.
  void EndPlayback();
  void PlaybackThreadProc();
  bool FinishAndQueue(int32_t buffer);
  bool FillForCurrentSource(int32_t buffer, bool& queued);
  bool PrimeBuffers();
  // What the playback thread does after a refill pass.
  enum class ERefill { WaitAgain, StartOver, Leave };
  ERefill RefillDoneBuffers();
  void MarkPlaybackEnded();

  CAudioDevice* m_device;
  MeasurementCore& m_core;
  const MeasurementSignal& m_signal;
  void* m_replayEndContext = nullptr;
  void (*m_replayEndHandler)(void*) = nullptr;

  std::atomic<CAudioDevice*> m_output{nullptr};  // set while the output is open
  std::atomic<int32_t> m_outputOpen{0};          // the device's open notification came
  std::atomic<int32_t> m_closingOutput{0};
  std::atomic<int32_t> m_endBusy{0};
  std::atomic<int32_t> m_signalPosition{0};
  CBulkArray<int16_t> m_loadedSamples;
  std::atomic<int32_t> m_loadedCount{0};
  int32_t m_replayPosition = 0;  // playback thread, or while none runs

  CThreadStage m_playStage;  // the playback thread's life cycle
  CAutoResetEvent m_playEvent;
  CAutoResetEvent m_playEnded;     // the playback thread has left
  CAutoResetEvent m_outputClosed;  // the device's close notification came
  uint32_t m_lastBufferTime = 0;   // playback thread
  int32_t m_playIndex = 0;         // playback thread
  std::mutex m_threadLock;         // creation and joining of the thread
  std::thread m_playWorker;
  COneShotTimer m_endTimer;
  CWaveHeader m_headers[kPlayBuffers];
  uint8_t m_playBuffers[kPlayBuffers][kPlayBufferBytes] = {};
};
