#include "audio/sim/CSimLoopback.h"

#include <chrono>
#include <cstring>

namespace {

constexpr int32_t kWaveUnprepared = 34;
constexpr int32_t kAlreadyInitialized = static_cast<int32_t>(0x88890002u);
constexpr int64_t kDevicePeriod = 100000;  // 10 ms in 100-ns units
constexpr int64_t kUnitsPerSecond = 10000000;
constexpr auto kIdleWait = std::chrono::milliseconds(10);
constexpr auto kMaxLag = std::chrono::milliseconds(100);
// Fast mode with nobody listening: a replay. The writer plays each full batch
// itself as it queues it (no thread hand-over per buffer); the clock plays
// what is left over once the writer has paused for kFlushWait.
constexpr uint64_t kUnheardBatch = CSimLoopback::kOutputCapacity / 8;
constexpr auto kFlushWait = std::chrono::milliseconds(1);
constexpr auto kTickDuration = std::chrono::nanoseconds(1000000000LL * CSimLoopback::kTickFrames / CSimLoopback::kRate);

void CopyName(char* name, size_t size, const char* text) {
  if (size == 0) {
    return;
  }
  const size_t length = strnlen(text, size - 1);
  std::memcpy(name, text, length);
  name[length] = '\0';
}

}  // namespace

CSimLoopback::CSimLoopback(bool fast) : m_fast(fast), m_clock([this] { Run(); }) {}

CSimLoopback::~CSimLoopback() {
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_stopping = true;
  }
  m_wake.notify_all();
  m_clock.join();
}

void CSimLoopback::SetInputMuted(bool muted) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_muted = muted;
}

void CSimLoopback::SetFast(bool fast) {
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_fast = fast;
  }
  m_wake.notify_all();
}

bool CSimLoopback::IsOutput(int32_t device) { return device == 0 || device == kDefaultOutput; }

// ---- catalogue -------------------------------------------------------------

int32_t CSimLoopback::CaptureEndpointCount(uint32_t& count) {
  count = 1;
  return kAudioOk;
}

int32_t CSimLoopback::CaptureEndpointName(uint32_t index, char* name, size_t size) {
  if (index != 0) {
    return kAudioInvalidArg;
  }
  CopyName(name, size, kInputName);
  return kAudioOk;
}

int32_t CSimLoopback::OutputDeviceCount() { return 1; }

int32_t CSimLoopback::OutputProductName(int32_t device, char* name, size_t size) {
  if (device != 0) {
    return kWaveBadDeviceId;
  }
  CopyName(name, size < 32 ? size : 32, kOutputName);
  return kWaveOk;
}

bool CSimLoopback::EnumerateOutputDescriptions(bool (*add)(void*, const char*), void* context) {
  add(context, kOutputName);
  return true;
}

int32_t CSimLoopback::SetMasterVolume(int32_t device, float level) {
  if (!IsOutput(device) || !(level >= 0.0f && level <= 1.0f)) {
    return kAudioInvalidArg;
  }
  std::lock_guard<std::mutex> lock(m_lock);
  m_volume = level;
  return kAudioOk;
}

int32_t CSimLoopback::GetMasterVolume(int32_t device, float& level) {
  if (!IsOutput(device)) {
    return kAudioInvalidArg;
  }
  std::lock_guard<std::mutex> lock(m_lock);
  level = m_volume;
  return kAudioOk;
}

// ---- wave output -------------------------------------------------------------

int32_t CSimLoopback::OpenWaveOut(int32_t device, const CAudioFormat& format, WaveOutCallback callback, void* context) {
  if (!IsOutput(device)) {
    return kWaveBadDeviceId;
  }
  if (format.m_tag != kFormatPcm || format.m_channels != 2 || format.m_bits != 16 || format.m_blockAlign != 4 ||
      format.m_rate != static_cast<uint32_t>(kRate)) {
    return kWaveBadFormat;
  }
  {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_outputOpen) {
      return kWaveAllocated;
    }
    m_outputOpen = true;
    m_callback = callback;
    m_context = context;
    m_played = m_written;
    m_queueCount = 0;
  }
  m_wake.notify_all();
  if (callback != nullptr) {
    callback(context, EWaveMessage::Open, nullptr);
  }
  return kWaveOk;
}

int32_t CSimLoopback::PrepareHeader(CWaveHeader& header) {
  std::lock_guard<std::mutex> lock(m_lock);
  if (!m_outputOpen) {
    return kWaveInvalidHandle;
  }
  header.m_flags.fetch_or(kHeaderPrepared);
  return kWaveOk;
}

int32_t CSimLoopback::UnprepareHeader(CWaveHeader& header) {
  std::lock_guard<std::mutex> lock(m_lock);
  if (!m_outputOpen) {
    return kWaveInvalidHandle;
  }
  if ((header.m_flags.load() & kHeaderInQueue) != 0) {
    return kWaveStillPlaying;
  }
  header.m_flags.fetch_and(~kHeaderPrepared);
  return kWaveOk;
}

int32_t CSimLoopback::WriteHeader(CWaveHeader& header) {
  CDone done;
  bool wakeClock = true;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_outputOpen) {
      return kWaveInvalidHandle;
    }
    if ((header.m_flags.load() & kHeaderPrepared) == 0) {
      return kWaveUnprepared;
    }
    const uint32_t frames = header.m_length / 4;
    if (m_queueCount == kQueueCapacity || m_written - m_played + frames > kOutputCapacity) {
      return kWaveNoMemory;
    }
    const uint8_t* bytes = header.m_data;
    for (uint32_t n = 0; n < frames; ++n, bytes += 4) {
      const auto left = static_cast<int16_t>(bytes[0] | (bytes[1] << 8));
      const auto right = static_cast<int16_t>(bytes[2] | (bytes[3] << 8));
      m_output[(m_written + n) % kOutputCapacity] = left + right;
    }
    m_written += frames;
    header.m_flags.fetch_and(~kHeaderDone);
    header.m_flags.fetch_or(kHeaderInQueue);
    m_queue[(m_queueHead + m_queueCount) % kQueueCapacity] = CQueued{&header, m_written};
    ++m_queueCount;
    m_lastWrite = std::chrono::steady_clock::now();
    if (BatchingUnheard()) {
      // The clock is only needed for a remainder, and only woken for its first buffer.
      wakeClock = m_written - m_played == frames;
      if (m_written - m_played >= kUnheardBatch) {
        PlayAllQueued(done);
      }
    }
  }
  Notify(done);
  if (wakeClock) {
    m_wake.notify_all();
  }
  return kWaveOk;
}

// Pops the queued buffers that have been played (all of them when `all`).
void CSimLoopback::TakeDone(CDone& done, bool all) {
  done.m_callback = m_callback;
  done.m_context = m_context;
  while (m_queueCount > 0 && (all || m_queue[m_queueHead].m_end <= m_played)) {
    done.m_buffers[done.m_count++] = m_queue[m_queueHead];
    m_queueHead = (m_queueHead + 1) % kQueueCapacity;
    --m_queueCount;
  }
}

void CSimLoopback::Notify(const CDone& done) {
  // Every buffer is marked done before the first notification, so a writer
  // woken by it can refill them all in one pass instead of one per wake.
  for (uint32_t n = 0; n < done.m_count; ++n) {
    CWaveHeader* header = done.m_buffers[n].m_header;
    header->m_flags.fetch_and(~kHeaderInQueue);
    header->m_flags.fetch_or(kHeaderDone);
  }
  for (uint32_t n = 0; done.m_callback != nullptr && n < done.m_count; ++n) {
    done.m_callback(done.m_context, EWaveMessage::Done, done.m_buffers[n].m_header);
  }
}

int32_t CSimLoopback::ResetWaveOut() {
  CDone done;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_outputOpen) {
      return kWaveInvalidHandle;
    }
    TakeDone(done, true);
    m_played = m_written;
  }
  Notify(done);
  return kWaveOk;
}

int32_t CSimLoopback::CloseWaveOut() {
  WaveOutCallback callback = nullptr;
  void* context = nullptr;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_outputOpen) {
      return kWaveInvalidHandle;
    }
    if (m_queueCount > 0) {
      return kWaveStillPlaying;
    }
    m_outputOpen = false;
    callback = m_callback;
    context = m_context;
  }
  if (callback != nullptr) {
    callback(context, EWaveMessage::Close, nullptr);
  }
  return kWaveOk;
}

// ---- capture -------------------------------------------------------------------

int32_t CSimLoopback::OpenCaptureEndpoint(uint32_t index) {
  if (index != 0) {
    return kAudioInvalidArg;
  }
  std::lock_guard<std::mutex> lock(m_lock);
  if (m_endpointOpen) {
    return kAudioDeviceInUse;
  }
  m_endpointOpen = true;
  return kAudioOk;
}

int32_t CSimLoopback::GetCaptureMixFormat(CAudioFormat& format) {
  std::lock_guard<std::mutex> lock(m_lock);
  if (!m_endpointOpen) {
    return kAudioNotInitialized;
  }
  // What a desktop sound server typically offers: 32-bit float stereo.
  format = CAudioFormat{};
  format.m_tag = kFormatFloat;
  format.m_channels = 2;
  format.m_rate = kRate;
  format.m_bits = 32;
  format.m_blockAlign = 8;
  format.m_bytesPerSecond = 8 * kRate;
  return kAudioOk;
}

int32_t CSimLoopback::GetCaptureDevicePeriod(int64_t& period) {
  period = kDevicePeriod;
  return kAudioOk;
}

int32_t CSimLoopback::InitializeCapture(const CAudioFormat& format, int64_t /*duration*/) {
  std::lock_guard<std::mutex> lock(m_lock);
  if (!m_endpointOpen) {
    return kAudioNotInitialized;
  }
  if (m_initialised) {
    return kAlreadyInitialized;
  }
  const bool pcm =
      format.m_tag == kFormatPcm || (format.m_tag == kFormatExtensible && format.m_subFormat == kFormatPcm);
  if (!pcm || format.m_channels != 2 || format.m_bits != 32 || format.m_blockAlign != 8 ||
      format.m_rate != static_cast<uint32_t>(kRate)) {
    return kAudioUnsupportedFormat;
  }
  m_initialised = true;
  return kAudioOk;
}

int32_t CSimLoopback::GetCaptureBufferSize(uint32_t& frames) {
  std::lock_guard<std::mutex> lock(m_lock);
  if (!m_initialised) {
    return kAudioNotInitialized;
  }
  frames = static_cast<uint32_t>(kRate * 1000000LL / kUnitsPerSecond);  // 100 ms
  return kAudioOk;
}

int32_t CSimLoopback::StartCaptureStream() {
  {
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_initialised) {
      return kAudioNotInitialized;
    }
    m_inputHead = 0;
    m_inputCount = 0;
    m_started = true;
  }
  m_wake.notify_all();
  return kAudioOk;
}

int32_t CSimLoopback::StopCaptureStream() {
  std::lock_guard<std::mutex> lock(m_lock);
  if (!m_initialised) {
    return kAudioNotInitialized;
  }
  m_started = false;
  return kAudioOk;
}

int32_t CSimLoopback::GetNextPacketSize(uint32_t& frames) {
  std::lock_guard<std::mutex> lock(m_lock);
  if (!m_initialised) {
    return kAudioNotInitialized;
  }
  frames = m_inputCount >= kTickFrames ? kTickFrames : 0;
  return kAudioOk;
}

int32_t CSimLoopback::GetCaptureBuffer(const int32_t*& data, uint32_t& frames, uint32_t& flags) {
  std::lock_guard<std::mutex> lock(m_lock);
  if (!m_initialised) {
    return kAudioNotInitialized;
  }
  frames = m_inputCount >= kTickFrames ? kTickFrames : 0;
  for (uint32_t n = 0; n < frames; ++n) {
    const uint32_t at = (m_inputHead + n) % kInputCapacity;
    m_packet[2 * n] = m_input[2 * at];
    m_packet[2 * n + 1] = m_input[2 * at + 1];
  }
  flags = m_muted ? kPacketSilent : 0;
  data = m_packet;
  return kAudioOk;
}

int32_t CSimLoopback::ReleaseCaptureBuffer(uint32_t frames) {
  {
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_initialised) {
      return kAudioNotInitialized;
    }
    const uint32_t taken = frames < m_inputCount ? frames : m_inputCount;
    m_inputHead = (m_inputHead + taken) % kInputCapacity;
    m_inputCount -= taken;
  }
  m_wake.notify_all();
  return kAudioOk;
}

void CSimLoopback::CloseCaptureEndpoint() {
  std::lock_guard<std::mutex> lock(m_lock);
  m_started = false;
  m_initialised = false;
  m_endpointOpen = false;
  m_inputCount = 0;
}

// ---- the clock -----------------------------------------------------------------

bool CSimLoopback::BatchingUnheard() const { return m_fast && m_outputOpen && !m_started; }

bool CSimLoopback::ReadyForTick() const {
  if (!m_outputOpen && !m_started) {
    return false;
  }
  if (!m_fast) {
    return true;
  }
  if (BatchingUnheard()) {
    return m_written > m_played && std::chrono::steady_clock::now() - m_lastWrite >= kFlushWait;
  }
  const bool outputReady = !m_outputOpen || m_written - m_played >= kTickFrames;
  const bool inputReady = !m_started || kInputCapacity - m_inputCount >= kTickFrames;
  return outputReady && inputReady;
}

// Nobody listens: the output only advances and the loudspeaker rests; in fast
// mode everything queued is played at once.
void CSimLoopback::PlayUnheard() {
  CDone done;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_fast) {
      PlayAllQueued(done);
    } else {
      PlayOneTick(done);
    }
  }
  Notify(done);
}

void CSimLoopback::PlayAllQueued(CDone& done) {
  if (m_outputOpen) {
    m_played = m_written;
  }
  TakeDone(done, false);
}

// Plays one tick's frames, fewer when the output runs dry; returns how many
// were queued to play from m_played on before the tick.
uint64_t CSimLoopback::PlayOneTick(CDone& done) {
  const uint64_t available = m_outputOpen ? m_written - m_played : 0;
  m_played += available < kTickFrames ? available : kTickFrames;
  TakeDone(done, false);
  return available;
}

void CSimLoopback::Tick() {
  double played[kTickFrames];
  CDone done;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    const uint64_t start = m_played;
    const uint64_t available = PlayOneTick(done);
    for (uint32_t n = 0; n < kTickFrames; ++n) {
      // An output that runs dry plays silence.
      played[n] = n < available ? m_output[(start + n) % kOutputCapacity] / 2.0 * m_volume : 0.0;
    }
  }
  int32_t heard[kTickFrames];
  for (uint32_t n = 0; n < kTickFrames; ++n) {
    heard[n] = m_speaker.Process(played[n]);
  }
  {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_started) {
      if (kInputCapacity - m_inputCount < kTickFrames) {
        ++m_overruns;  // the reader fell behind: this tick is lost
      } else {
        for (uint32_t n = 0; n < kTickFrames; ++n) {
          const uint32_t at = (m_inputHead + m_inputCount + n) % kInputCapacity;
          m_input[2 * at] = heard[n];
          m_input[2 * at + 1] = heard[n];
        }
        m_inputCount += kTickFrames;
      }
    }
  }
  Notify(done);
}

void CSimLoopback::Run() {
  using Clock = std::chrono::steady_clock;
  auto next = Clock::now();
  std::unique_lock<std::mutex> lock(m_lock);
  while (!m_stopping) {
    if (!ReadyForTick()) {
      const bool flushSoon = BatchingUnheard() && m_written > m_played;
      m_wake.wait_for(lock, flushSoon ? std::chrono::milliseconds(kFlushWait) : kIdleWait);
      next = Clock::now();
      continue;
    }
    if (!m_fast) {
      if (m_wake.wait_until(lock, next, [this] { return m_stopping; })) {
        break;
      }
      next += kTickDuration;
      if (Clock::now() - next > kMaxLag) {
        next = Clock::now();  // resynchronise after a long stall
      }
    }
    const bool listening = m_started;
    lock.unlock();
    if (listening) {
      Tick();
    } else {
      PlayUnheard();
    }
    lock.lock();
  }
}
