#pragma once
// The player: the output stream and the playback thread that keeps it fed,
// as much as the sound server asks for each time, from the measurement
// signal while a measurement runs, from a loaded recording while one is
// replayed (each replayed sample also enters the measurement core), with
// nothing otherwise; and the one-shot end of the output a little after a
// sweep or a replay is over.
//
// Threads: the controlling thread opens, starts, stops and closes, and loads
// recordings while no playback thread runs. The playback thread fills and
// writes; when the output fails it leaves and calls the output-lost handler.
// The end timer's thread runs EndPlayback. The words they share are atomics.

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
  // The unit the signal is filled in: the core counts its blocks from a
  // chunk's start whenever a chunk held silence.
  static constexpr int32_t kChunkFrames = 128;
  // The most written at once: 64 chunks (171 ms).
  static constexpr int32_t kMaxChunks = 64;
  static constexpr int32_t kChannels = static_cast<int32_t>(CAudioDevice::kPlaybackChannels);
  static constexpr int32_t kOutputScale = 65535;

  // The device, the core and the signal outlive the player.
  SignalPlayer(CAudioDevice* device, MeasurementCore& core, const MeasurementSignal& signal);
  ~SignalPlayer();
  SignalPlayer(const SignalPlayer&) = delete;
  SignalPlayer& operator=(const SignalPlayer&) = delete;

  // Controlling thread: the handler run on the playback thread when the
  // loaded recording is used up. It must not wait for other threads.
  void SetReplayEndHandler(void* context, void (*handler)(void* context));
  // Controlling thread: the handler run on the playback thread as it leaves
  // because the output failed (device or server gone). It must not wait for
  // other threads.
  void SetOutputLostHandler(void* context, void (*handler)(void* context, DeviceError error));

  // Controlling thread: opens output `device` (kDefaultOutput: the default)
  // at the signal's rate.
  DeviceError OpenOutput(int32_t device);
  // Controlling thread (or the end timer): drops what is queued and closes.
  void CloseOutput();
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
  bool PlaybackThreadExists() const { return m_playStage.Exists(); }
  // Position of the next signal sample to play.
  int32_t SignalPosition() const { return m_signalPosition.load(); }
  // An end of playback running on the timer thread.
  bool Ending() const { return m_endBusy.load() != 0; }
  // What the playback thread left with (None while it runs or left well).
  DeviceError LostError() const { return m_lostError.load(); }

  // A signal or recording sample as played: (s · 65535) >> 16.
  static int32_t PlayedSample(int32_t sample) { return (sample * kOutputScale) >> 16; }

  // Playback thread (and tests): fills `chunks` chunks of interleaved stereo
  // frames at `frames` from the signal, or from the loaded recording.
  void FillSweep(int16_t* frames, int32_t chunks);
  // False when there is no recording to replay.
  bool FillReplay(int16_t* frames, int32_t chunks);

 private:
  static void RunEndPlayback(void* context);
  // Timer thread: the sweep is over; the thread stops and the output closes.
  void EndPlayback();
  void PlaybackThreadProc();
  // Fills `chunks` chunks from the current source; the frames to write (0
  // when there is nothing to play now).
  int32_t FillForCurrentSource(int32_t chunks);
  void MarkPlaybackEnded();

  CAudioDevice* m_device;
  MeasurementCore& m_core;
  const MeasurementSignal& m_signal;
  void* m_replayEndContext = nullptr;
  void (*m_replayEndHandler)(void*) = nullptr;
  void* m_lostContext = nullptr;
  void (*m_lostHandler)(void*, DeviceError) = nullptr;

  std::atomic<CAudioDevice*> m_output{nullptr};  // set while the output is open
  std::atomic<int32_t> m_closingOutput{0};
  std::atomic<int32_t> m_endBusy{0};
  std::atomic<int32_t> m_signalPosition{0};
  std::atomic<DeviceError> m_lostError{DeviceError::None};
  CBulkArray<int16_t> m_loadedSamples;
  std::atomic<int32_t> m_loadedCount{0};
  int32_t m_replayPosition = 0;  // playback thread, or while none runs

  CThreadStage m_playStage;  // the playback thread's life cycle
  CAutoResetEvent m_playEvent;
  CAutoResetEvent m_playEnded;  // the playback thread has left
  std::mutex m_threadLock;      // creation and joining of the thread
  std::thread m_playWorker;
  COneShotTimer m_endTimer;
  int16_t m_frames[kMaxChunks * kChunkFrames * kChannels] = {};  // playback thread
};
