// Playback: the output device, the playback thread with its 128 queued
// buffers, the replay of a loaded recording, and the one-shot end of output.
#include <chrono>
#include <cstring>
#include <thread>

#include "audio/CAudio.h"
#include "audio/CRealtime.h"

namespace {

constexpr int32_t kEventWaitMs = 50;
constexpr int32_t kStallMs = 200;
constexpr int32_t kPollMs = 10;
constexpr int32_t kPollCount = 100;
constexpr int32_t kEndAfterLoopMs = 100;
constexpr int32_t kEndAfterReplayMs = 20;
constexpr int32_t kReplayScale = 65535;
// A recording starts kPreTrigger samples before the end of the block in which
// the live detection fired, which is not a multiple of the block length. A
// replay from its first sample starts its block count this far into a block,
// so that its blocks, and therefore its points, are the live ones.
constexpr int32_t kReplayBlockPhase =
    (CAudio::kBlockLength - CAudio::kPreTrigger % CAudio::kBlockLength) % CAudio::kBlockLength;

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

void RunPlaybackEnd(void* context) { static_cast<CAudio*>(context)->PlaybackEndProc(); }

}  // namespace

void CAudio::SetReplayEndHandler(void* context, void (*handler)(void*)) {
  m_replayEndContext = context;
  m_replayEndHandler = handler;
}

void CAudio::SetDeviceLostHandler(void* context, void (*handler)(void*, int32_t)) {
  m_deviceLostContext = context;
  m_deviceLostHandler = handler;
}

void CAudio::SetLoadedRecording(CBulkArray<int16_t> samples, int32_t count) {
  m_loadedSamples = std::move(samples);
  m_replayPosition = 0;
  m_loadedCount.store(m_loadedSamples ? count : 0);
}

void CAudio::FreeLoadedRecording() {
  m_loadedCount.store(0);
  m_loadedSamples.reset();
}

void CAudio::WaveOutProc(void* context, EWaveMessage message, CWaveHeader* /*header*/) {
  auto* audio = static_cast<CAudio*>(context);
  switch (message) {
    case EWaveMessage::Open:
      audio->m_outputOpen.store(1);
      break;
    case EWaveMessage::Close:
      audio->m_outputOpen.store(0);
      audio->m_outputClosed.Set();
      break;
    case EWaveMessage::Done:
      audio->m_playEvent.Set();
      break;
  }
}

int32_t CAudio::OpenOutput(int32_t fallbackRate, int32_t device) {
  int32_t rate = m_requestedRate.load();
  if (rate == 0) {
    rate = m_engineRate != 0 ? m_engineRate : fallbackRate;
  }
  if (device < 0) {
    device = kDefaultOutput;
  }
  if (m_waveOut.load() != nullptr) {
    CloseOutput();
  }
  m_waveFormat = CAudioFormat{};
  m_waveFormat.m_tag = kFormatPcm;
  m_waveFormat.m_channels = 2;
  m_waveFormat.m_bits = 16;
  m_waveFormat.m_blockAlign = 4;
  m_waveFormat.m_rate = static_cast<uint32_t>(rate);
  m_waveFormat.m_bytesPerSecond = static_cast<uint32_t>(rate) * 4;
  m_waveFormat.m_extraSize = 18;
  m_outputChannels = 2;
  if (!m_device) {
    return kWaveNoDriver;
  }
  const int32_t result = m_device->OpenWaveOut(device, m_waveFormat, WaveOutProc, this);
  m_waveOut.store(result == kWaveOk ? m_device.get() : nullptr);
  return result;
}

bool CAudio::CloseOutput() {
  if (m_closingOutput.exchange(1) != 0) {
    return true;
  }
  int32_t last = kWaveOk;
  CAudioDevice* out = m_waveOut.load();
  if (out != nullptr) {
    last = out->ResetWaveOut();
    if (last != kWaveOk) {
      last = out->ResetWaveOut();
    }
    for (auto& header : m_waveHeaders) {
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
  m_waveOut.store(nullptr);
  m_closingOutput.store(0);
  return !IsFailureOfClose(last);
}

bool CAudio::StartPlayback() {
  if (m_waveOut.load() == nullptr) {
    return false;
  }
  std::lock_guard<std::mutex> lock(m_threadLock);
  if (m_playStage.Exists()) {
    return true;
  }
  // An end still pending from the previous playback would stop this new one
  // (a replay loaded right after a measurement would never end).
  m_endTimer.Cancel(RunPlaybackEnd, this);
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

void CAudio::StopPlayback() {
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
    // bounded waits once asked to stop, so joining ends promptly (and makes
    // extra settling pauses unnecessary).
    m_playWorker.join();
    m_playStage.Apply(EThreadEvent::Join);
  }
  if (m_waveOut.load() != nullptr && m_closingOutput.load() == 0) {
    CloseOutput();
  }
}

bool CAudio::FinishAndQueue(int32_t buffer, bool endLoop) {
  CAudioDevice* out = m_waveOut.load();
  if (out == nullptr) {
    return false;
  }
  CWaveHeader& header = m_waveHeaders[buffer];
  header.m_flags.fetch_or(kHeaderPrepared | (endLoop ? kHeaderEndLoop : 0));
  if (out->WriteHeader(header) != kWaveOk) {
    out->ResetWaveOut();
    return false;
  }
  return true;
}

bool CAudio::FillSweepBuffer(int32_t buffer) {
  if (m_waveOut.load() == nullptr) {
    return false;
  }
  m_waveHeaders[buffer].m_flags.fetch_and(~kHeaderDone);
  uint8_t* frame = m_playBuffers[buffer];
  int32_t position = m_playPosition.load(std::memory_order_relaxed);
  for (int32_t n = 0; n < kFramesPerBuffer; ++n, frame += 4) {
    if (m_measuring.load(std::memory_order_relaxed) != 0 && m_signalLength > 0) {
      const int32_t s = m_testSignal[position];
      if (++position >= m_signalLength) {
        position = 0;
      }
      WriteFrame(frame, (s * m_outputScale) >> 16);
    } else {
      WriteFrame(frame, 0);
      m_blockFill.store(0, std::memory_order_relaxed);
      position = 0;
    }
  }
  m_playPosition.store(position, std::memory_order_relaxed);
  return FinishAndQueue(buffer, !m_playStage.Running() || m_measuring.load() == 0);
}

bool CAudio::FillReplayBuffer(int32_t buffer) {
  if (m_waveOut.load() == nullptr || !m_loadedSamples || m_loadedCount.load() == 0 || m_replaying.load() == 0) {
    return false;
  }
  m_waveHeaders[buffer].m_flags.fetch_and(~kHeaderDone);
  uint8_t* frame = m_playBuffers[buffer];
  for (int32_t n = 0; n < kFramesPerBuffer; ++n, frame += 4) {
    if (m_loadedCount.load(std::memory_order_relaxed) == 0) {
      WriteFrame(frame, 0);
      m_blockFill.store(0, std::memory_order_relaxed);
    } else if (m_replayPosition >= m_loadedCount.load(std::memory_order_relaxed)) {
      // Exhausted: the replay ends once; the rest of the output is silence.
      m_loadedCount.store(0);
      m_replaying.store(0);
      SchedulePlaybackEnd(kEndAfterReplayMs);
      if (m_replayEndHandler != nullptr) {
        m_replayEndHandler(m_replayEndContext);
      }
      WriteFrame(frame, 0);
    } else {
      const int32_t s = m_loadedSamples[m_replayPosition++];
      IntakeFrame(s * kReplayScale, s * kReplayScale);
      WriteFrame(frame, (s * m_outputScale) >> 16);
    }
  }
  return FinishAndQueue(buffer, !m_playStage.Running() || m_replaying.load() == 0);
}

// Fills buffer `buffer` from the current source; `queued` tells whether
// anything went to the device (nothing does while there is nothing to play).
bool CAudio::FillForCurrentSource(int32_t buffer, bool& queued) {
  queued = false;
  bool filled = true;
  if (m_measuring.load() != 0) {
    filled = FillSweepBuffer(buffer);
    queued = filled;
  } else if (m_replaying.load() != 0 && m_loadedSamples && m_loadedCount.load() != 0) {
    filled = FillReplayBuffer(buffer);
    queued = filled;
  } else {
    m_blockFill.store(0);
    m_playPosition.store(0);
  }
  if (!filled) {
    m_playStage.Apply(EThreadEvent::Stop);
    m_blockFill.store(0);
    m_playPosition.store(0);
  }
  if (queued) {
    m_lastBufferTime = CRealtime::NowMs();
    m_playIndex = (m_playIndex + 1) % kPlayBuffers;
  }
  return filled;
}

bool CAudio::PrepareHeaders() {
  CAudioDevice* out = m_waveOut.load();
  for (int32_t j = 0; j < kPlayBuffers; ++j) {
    CWaveHeader& header = m_waveHeaders[j];
    header.Clear();
    header.m_length = static_cast<uint32_t>(m_outputChannels * m_outputBits / 8 * kFramesPerBuffer);
    header.m_data = m_playBuffers[j];
    if (out == nullptr || out->PrepareHeader(header) != kWaveOk) {
      return false;
    }
    if (j == 0) {
      header.m_flags.fetch_or(kHeaderBeginLoop);
    }
  }
  return true;
}

bool CAudio::PrimeBuffers() {
  for (int32_t j = 0; j < kPlayBuffers; ++j) {
    bool queued = false;
    if (!FillForCurrentSource(m_playIndex, queued)) {
      break;
    }
  }
  return m_playStage.Running();
}

// One refill pass: wait again, start over (the device stalled), or leave.
CAudio::ERefill CAudio::RefillDoneBuffers() {
  for (int32_t n = 0; n < kPlayBuffers; ++n) {
    if (m_waveOut.load() == nullptr || m_outputOpen.load() == 0) {
      return ERefill::Leave;
    }
    if ((m_waveHeaders[m_playIndex].m_flags.load() & kHeaderDone) == 0) {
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
  if (m_waveOut.load() == nullptr || m_outputOpen.load() == 0 || !m_playStage.Running()) {
    return ERefill::Leave;
  }
  return ERefill::WaitAgain;
}

void CAudio::PlaybackThreadProc() {
  CRealtime::Request();
  std::memset(m_playBuffers, 0, sizeof(m_playBuffers));
  for (;;) {  // restart point
    m_playIndex = 0;
    m_lastBufferTime = CRealtime::NowMs();
    const bool replayFromStart = m_replaying.load() != 0 && m_replayPosition == 0;
    m_blockFill.store(replayFromStart ? kReplayBlockPhase : 0);
    if (!PrepareHeaders()) {
      MarkPlaybackEnded();
      return;
    }
    if (!PrimeBuffers()) {
      MarkPlaybackEnded();
      return;
    }
    ERefill outcome = ERefill::WaitAgain;
    do {
      m_playEvent.Wait(kEventWaitMs);
      if (m_measuring.load() == 0 && m_replaying.load() == 0 && !m_playStage.Running()) {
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

void CAudio::MarkPlaybackEnded() {
  m_playStage.Apply(EThreadEvent::Leave);
  m_playEnded.Set();
}

void CAudio::SchedulePlaybackEnd(int32_t delayMs) { m_endTimer.Schedule(delayMs, RunPlaybackEnd, this); }

void CAudio::PlaybackEndProc() {
  if (m_endCallbackBusy.exchange(1) != 0) {
    return;
  }
  m_measuring.store(0);
  if (m_playStage.Exists()) {
    StopPlayback();
  }
  if (m_waveOut.load() != nullptr) {
    CloseOutput();
  }
  m_endCallbackBusy.store(0);
}
