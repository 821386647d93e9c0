#include "audio/SignalPlayer.h"

#include <cstring>
#include <system_error>

#include "audio/CRealtime.h"
#include "audio/MeasurementCore.h"
#include "audio/MeasurementSignal.h"

namespace {

constexpr int32_t kEventWaitMs = 50;
constexpr int32_t kStallMs = 200;
constexpr int32_t kPollMs = 10;
constexpr int32_t kPollCount = 100;
constexpr int32_t kEndAfterLoopMs = 100;
constexpr int32_t kEndAfterReplayMs = 20;

// One little-endian stereo frame of 16-bit samples.
void WriteFrame(uint8_t* frame, int32_t sample) {
  const auto value = static_cast<uint16_t>(static_cast<int16_t>(sample));
  frame[0] = static_cast<uint8_t>(value & 0xFF);
  frame[1] = static_cast<uint8_t>(value >> 8);
  frame[2] = frame[0];
  frame[3] = frame[1];
}

bool IsFailureOfClose(int32_t code) {
  return code == kWaveInvalidHandle || code == kWaveNoDriver || code == kWaveNoMemory || code == kWaveStillPlaying;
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

void SignalPlayer::LoadRecording(CBulkArray<int16_t> samples, int32_t count) {
  m_loadedSamples = std::move(samples);
  m_replayPosition = 0;
  m_loadedCount.store(m_loadedSamples ? count : 0);
}

void SignalPlayer::FreeRecording() {
  m_loadedCount.store(0);
  m_loadedSamples.reset();
}

void SignalPlayer::OnOutputEvent(void* context, EWaveMessage message, CWaveHeader* /*header*/) {
  auto* player = static_cast<SignalPlayer*>(context);
  switch (message) {
    case EWaveMessage::Open:
      player->m_outputOpen.store(1);
      break;
    case EWaveMessage::Close:
      player->m_outputOpen.store(0);
      player->m_outputClosed.Set();
      break;
    case EWaveMessage::Done:
      player->m_playEvent.Set();
      break;
  }
}

int32_t SignalPlayer::OpenOutput(int32_t device) {
  if (device < 0) {
    device = kDefaultOutput;
  }
  if (m_output.load() != nullptr) {
    CloseOutput();
  }
  if (m_device == nullptr) {
    return kWaveNoDriver;
  }
  m_outputOpen.store(0);
  CAudioFormat format;
  format.m_tag = kFormatPcm;
  format.m_channels = 2;
  format.m_bits = 16;
  format.m_blockAlign = kFrameBytes;
  format.m_rate = static_cast<uint32_t>(MeasurementSignal::kRate);
  format.m_bytesPerSecond = format.m_rate * kFrameBytes;
  const int32_t result = m_device->OpenWaveOut(device, format, OnOutputEvent, this);
  if (result != kWaveOk) {
    m_outputOpen.store(0);
    return result;
  }
  m_output.store(m_device);
  m_device->ResetWaveOut();
  m_outputOpen.store(1);
  return kWaveOk;
}

bool SignalPlayer::CloseOutput() {
  if (m_closingOutput.exchange(1) != 0) {
    return true;
  }
  int32_t last = kWaveOk;
  CAudioDevice* out = m_output.load();
  if (out != nullptr) {
    last = out->ResetWaveOut();
    if (last != kWaveOk) {
      last = out->ResetWaveOut();
    }
    for (auto& header : m_headers) {
      if (header.m_data == nullptr) {
        continue;
      }
      // After the reset every buffer has come back; the bound keeps a
      // misbehaving device from holding this thread for ever.
      for (int32_t tries = 0; tries < kPollCount; ++tries) {
        last = out->UnprepareHeader(header);
        if (last != kWaveStillPlaying) {
          break;
        }
        CRealtime::SleepMs(kPollMs);
      }
      header.Clear();
    }
    // Each close is followed by a bounded wait for its notification, so a
    // device that closes at once is not held for a polling period.
    m_outputClosed.Reset();
    for (int32_t tries = 0; tries < kPollCount; ++tries) {
      if (m_outputOpen.load() == 0) {
        break;
      }
      last = out->CloseWaveOut();
      m_outputClosed.Wait(kPollMs);
    }
  }
  m_output.store(nullptr);
  m_closingOutput.store(0);
  return !IsFailureOfClose(last);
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
  std::memset(m_playBuffers, 0, sizeof(m_playBuffers));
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

bool SignalPlayer::FinishAndQueue(int32_t buffer) {
  CAudioDevice* out = m_output.load();
  if (out == nullptr) {
    return false;
  }
  if (out->WriteHeader(m_headers[buffer]) != kWaveOk) {
    out->ResetWaveOut();
    return false;
  }
  return true;
}

bool SignalPlayer::FillSweepBuffer(int32_t buffer) {
  if (m_output.load() == nullptr) {
    return false;
  }
  m_headers[buffer].m_flags.fetch_and(~kHeaderDone);
  uint8_t* frame = m_playBuffers[buffer];
  int32_t position = m_signalPosition.load(std::memory_order_relaxed);
  const int32_t length = m_signal.Length();
  const int16_t* samples = m_signal.Samples();
  bool silent = false;
  for (int32_t n = 0; n < kFramesPerBuffer; ++n, frame += kFrameBytes) {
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
  m_signalPosition.store(position, std::memory_order_relaxed);
  return FinishAndQueue(buffer);
}

bool SignalPlayer::FillReplayBuffer(int32_t buffer) {
  if (m_output.load() == nullptr || !m_loadedSamples || m_loadedCount.load() == 0 || !m_core.Replaying()) {
    return false;
  }
  m_headers[buffer].m_flags.fetch_and(~kHeaderDone);
  uint8_t* frame = m_playBuffers[buffer];
  for (int32_t n = 0; n < kFramesPerBuffer; ++n, frame += kFrameBytes) {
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
  return FinishAndQueue(buffer);
}

// Fills buffer `buffer` from the current source; `queued` tells whether
// anything went to the device (nothing does while there is nothing to play).
bool SignalPlayer::FillForCurrentSource(int32_t buffer, bool& queued) {
  queued = false;
  bool filled = true;
  if (m_core.Measuring()) {
    filled = FillSweepBuffer(buffer);
    queued = filled;
  } else if (m_core.Replaying() && m_loadedSamples && m_loadedCount.load() != 0) {
    filled = FillReplayBuffer(buffer);
    queued = filled;
  } else {
    m_core.RestartBlocks(0);
    m_signalPosition.store(0);
  }
  if (!filled) {
    m_playStage.Apply(EThreadEvent::Stop);
    m_core.RestartBlocks(0);
    m_signalPosition.store(0);
  }
  if (queued) {
    m_lastBufferTime = CRealtime::NowMs();
    m_playIndex = (m_playIndex + 1) % kPlayBuffers;
  }
  return filled;
}

bool SignalPlayer::PrepareBuffers() {
  CAudioDevice* out = m_output.load();
  for (int32_t j = 0; j < kPlayBuffers; ++j) {
    CWaveHeader& header = m_headers[j];
    header.Clear();
    header.m_length = static_cast<uint32_t>(kPlayBufferBytes);
    header.m_data = m_playBuffers[j];
    if (out == nullptr || out->PrepareHeader(header) != kWaveOk) {
      return false;
    }
  }
  return true;
}

bool SignalPlayer::PrimeBuffers() {
  for (int32_t j = 0; j < kPlayBuffers; ++j) {
    bool queued = false;
    if (!FillForCurrentSource(m_playIndex, queued)) {
      break;
    }
  }
  return m_playStage.Running();
}

// One refill pass: wait again, start over (the device stalled), or leave.
SignalPlayer::ERefill SignalPlayer::RefillDoneBuffers() {
  for (int32_t n = 0; n < kPlayBuffers; ++n) {
    if (m_output.load() == nullptr || m_outputOpen.load() == 0) {
      return ERefill::Leave;
    }
    if ((m_headers[m_playIndex].m_flags.load() & kHeaderDone) == 0) {
      if (CRealtime::NowMs() - m_lastBufferTime > static_cast<uint32_t>(kStallMs)) {
        return ERefill::StartOver;
      }
      break;
    }
    bool queued = false;
    if (!FillForCurrentSource(m_playIndex, queued) || !queued) {
      break;
    }
  }
  if (m_output.load() == nullptr || m_outputOpen.load() == 0 || !m_playStage.Running()) {
    return ERefill::Leave;
  }
  return ERefill::WaitAgain;
}

void SignalPlayer::PlaybackThreadProc() {
  CRealtime::Request();
  std::memset(m_playBuffers, 0, sizeof(m_playBuffers));
  for (;;) {  // restart point
    m_playIndex = 0;
    m_lastBufferTime = CRealtime::NowMs();
    const bool replayFromStart = m_core.Replaying() && m_replayPosition == 0;
    m_core.RestartBlocks(replayFromStart ? MeasurementCore::kReplayBlockPhase : 0);
    if (!PrepareBuffers() || !PrimeBuffers()) {
      MarkPlaybackEnded();
      return;
    }
    ERefill outcome = ERefill::WaitAgain;
    do {
      m_playEvent.Wait(kEventWaitMs);
      if (m_core.Mode() == EMeasureMode::Idle && !m_playStage.Running()) {
        outcome = ERefill::Leave;
        break;
      }
      outcome = RefillDoneBuffers();
    } while (outcome == ERefill::WaitAgain);
    if (outcome == ERefill::Leave) {
      break;
    }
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
