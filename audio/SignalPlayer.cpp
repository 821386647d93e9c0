#include "audio/SignalPlayer.h"

#include <system_error>

#include "audio/CRealtime.h"
#include "audio/MeasurementCore.h"
#include "audio/MeasurementSignal.h"

namespace {

// How long the playback thread waits for the server at a time, and for
// something to play while there is nothing; both bound how soon it sees a stop.
constexpr int32_t kRoomWaitMs = 50;
constexpr int32_t kIdleWaitMs = 10;
constexpr int32_t kPollMs = 10;
constexpr int32_t kPollCount = 100;
constexpr int32_t kEndAfterLoopMs = 100;
constexpr int32_t kEndAfterReplayMs = 20;

// One stereo frame of the same sample on both channels.
void WriteFrame(int16_t* frame, int32_t sample) {
  frame[0] = static_cast<int16_t>(sample);
  frame[1] = frame[0];
}

}  // namespace

SignalPlayer::SignalPlayer(CAudioDevice* device, MeasurementCore& core, const MeasurementSignal& signal)
    : m_device(device), m_core(core), m_signal(signal) {}

SignalPlayer::~SignalPlayer() {
  // The timer first, so no end runs while the rest goes away.
  m_endTimer.Stop();
  StopPlayback();
  CloseOutput();
}

void SignalPlayer::SetReplayEndHandler(void* context, void (*handler)(void*)) {
  m_replayEndContext = context;
  m_replayEndHandler = handler;
}

void SignalPlayer::SetOutputLostHandler(void* context, void (*handler)(void*, DeviceError)) {
  m_lostContext = context;
  m_lostHandler = handler;
}

void SignalPlayer::LoadRecording(CBulkArray<int16_t> samples, int32_t count) {
  m_loadedSamples = std::move(samples);
  m_replayPosition = 0;
  m_loadedCount.store(m_loadedSamples ? count : 0);
}

void SignalPlayer::FreeRecording() {
  m_loadedCount.store(0);
  m_loadedSamples.reset();
}

DeviceError SignalPlayer::OpenOutput(int32_t device) {
  if (device < 0) {
    device = kDefaultOutput;
  }
  if (m_output.load() != nullptr) {
    CloseOutput();
  }
  if (m_device == nullptr) {
    return DeviceError::ServerUnreachable;
  }
  const DeviceError error = m_device->OpenPlayback(device, static_cast<uint32_t>(MeasurementSignal::kRate));
  if (error != DeviceError::None) {
    return error;
  }
  m_output.store(m_device);
  return DeviceError::None;
}

void SignalPlayer::CloseOutput() {
  if (m_closingOutput.exchange(1) != 0) {
    return;
  }
  CAudioDevice* out = m_output.load();
  if (out != nullptr) {
    // A gone device or server refuses the drop; the close ends the stream all the same.
    out->DropPlayback();
    out->ClosePlayback();
  }
  m_output.store(nullptr);
  m_closingOutput.store(0);
}

bool SignalPlayer::StartPlayback() {
  if (m_output.load() == nullptr) {
    return false;
  }
  std::lock_guard<std::mutex> lock(m_threadLock);
  if (m_playStage.Exists()) {
    return true;
  }
  // An end still pending from the previous playback would stop this new one
  // (a replay loaded right after a measurement would never end).
  m_endTimer.Cancel(RunEndPlayback, this);
  m_lostError.store(DeviceError::None);
  m_playEvent.Reset();
  m_playEnded.Reset();
  m_playStage.Apply(EThreadEvent::Start);
  try {
    m_playWorker = std::thread([this] { PlaybackThreadProc(); });
  } catch (const std::system_error&) {
    m_playStage.Apply(EThreadEvent::Join);
    return false;
  }
  return true;
}

void SignalPlayer::StopPlayback() {
  {
    std::lock_guard<std::mutex> lock(m_threadLock);
    if (!m_playStage.Exists()) {
      return;
    }
    m_playStage.Apply(EThreadEvent::Stop);
    if (m_playWorker.get_id() == std::this_thread::get_id()) {
      return;  // asked from the playback thread itself: it leaves on its own
    }
    m_playEvent.Set();
    // Bounded waits that end as soon as the thread reports it has left.
    for (int32_t tries = 0; tries < kPollCount && m_playStage.Alive(); ++tries) {
      m_playEnded.Wait(kPollMs);
    }
    // A thread cannot be killed safely here; its loop leaves within its
    // bounded waits once asked to stop, so joining ends promptly.
    m_playWorker.join();
    m_playStage.Apply(EThreadEvent::Join);
  }
  if (m_output.load() != nullptr && m_closingOutput.load() == 0) {
    CloseOutput();
  }
}

void SignalPlayer::FillSweep(int16_t* frames, int32_t chunks) {
  int32_t position = m_signalPosition.load(std::memory_order_relaxed);
  const int32_t length = m_signal.Length();
  const int16_t* samples = m_signal.Samples();
  int16_t* frame = frames;
  for (int32_t chunk = 0; chunk < chunks; ++chunk) {
    bool silent = false;
    for (int32_t n = 0; n < kChunkFrames; ++n, frame += kChannels) {
      if (m_core.Measuring() && length > 0) {
        const int32_t s = samples[position];
        if (++position >= length) {
          position = 0;
        }
        WriteFrame(frame, PlayedSample(s));
      } else {
        WriteFrame(frame, 0);
        silent = true;
        position = 0;
      }
    }
    if (silent) {
      // The blocks count from the sweep's start.
      m_core.RestartBlocks(0);
    }
  }
  m_signalPosition.store(position, std::memory_order_relaxed);
}

bool SignalPlayer::FillReplay(int16_t* frames, int32_t chunks) {
  if (!m_loadedSamples || m_loadedCount.load() == 0 || !m_core.Replaying()) {
    return false;
  }
  int16_t* frame = frames;
  for (int32_t n = 0; n < chunks * kChunkFrames; ++n, frame += kChannels) {
    if (m_loadedCount.load(std::memory_order_relaxed) == 0) {
      WriteFrame(frame, 0);
    } else if (m_replayPosition >= m_loadedCount.load(std::memory_order_relaxed)) {
      // Exhausted: the replay ends once; the rest of the output is silence.
      m_loadedCount.store(0);
      m_core.EndMode(EMeasureMode::Replaying);
      SchedulePlaybackEnd(kEndAfterReplayMs);
      if (m_replayEndHandler != nullptr) {
        m_replayEndHandler(m_replayEndContext);
      }
      WriteFrame(frame, 0);
    } else {
      const int16_t s = m_loadedSamples[m_replayPosition++];
      m_core.IntakeRecorded(s);
      WriteFrame(frame, PlayedSample(s));
    }
  }
  return true;
}

int32_t SignalPlayer::FillForCurrentSource(int32_t chunks) {
  if (m_core.Measuring()) {
    FillSweep(m_frames, chunks);
    return chunks * kChunkFrames;
  }
  if (m_core.Replaying() && m_loadedSamples && m_loadedCount.load() != 0) {
    return FillReplay(m_frames, chunks) ? chunks * kChunkFrames : 0;
  }
  m_core.RestartBlocks(0);
  m_signalPosition.store(0);
  return 0;
}

void SignalPlayer::PlaybackThreadProc() {
  CRealtime::Request();
  const bool replayFromStart = m_core.Replaying() && m_replayPosition == 0;
  m_core.RestartBlocks(replayFromStart ? MeasurementCore::kReplayBlockPhase : 0);
  CAudioDevice* out = m_output.load();
  DeviceError error = out == nullptr ? DeviceError::NotOpen : DeviceError::None;
  while (error == DeviceError::None && m_playStage.Running()) {
    uint32_t room = 0;
    error = out->AwaitPlaybackRoom(room, kChunkFrames, kRoomWaitMs);
    auto chunks = static_cast<int32_t>(room / kChunkFrames);
    chunks = chunks < kMaxChunks ? chunks : kMaxChunks;
    if (error != DeviceError::None || chunks == 0 || !m_playStage.Running()) {
      continue;
    }
    const int32_t frames = FillForCurrentSource(chunks);
    if (frames == 0) {
      m_playEvent.Wait(kIdleWaitMs);
      continue;
    }
    error = out->WritePlayback(m_frames, static_cast<uint32_t>(frames));
  }
  if (error != DeviceError::None) {
    m_lostError.store(error);
    MarkPlaybackEnded();
    if (m_lostHandler != nullptr) {
      m_lostHandler(m_lostContext, error);
    }
    return;
  }
  MarkPlaybackEnded();
  SchedulePlaybackEnd(kEndAfterLoopMs);
}

void SignalPlayer::MarkPlaybackEnded() {
  m_playStage.Apply(EThreadEvent::Leave);
  m_playEnded.Set();
}

void SignalPlayer::SchedulePlaybackEnd(int32_t delayMs) { m_endTimer.Schedule(delayMs, RunEndPlayback, this); }

void SignalPlayer::RunEndPlayback(void* context) { static_cast<SignalPlayer*>(context)->EndPlayback(); }

void SignalPlayer::EndPlayback() {
  if (m_endBusy.exchange(1) != 0) {
    return;
  }
  m_core.EndMode(EMeasureMode::Measuring);
  if (m_playStage.Exists()) {
    StopPlayback();
  }
  if (m_output.load() != nullptr) {
    CloseOutput();
  }
  m_endBusy.store(0);
}
