/*
 * Simulates a paired output and input device on one clock thread. Writers queue frames into a ring
 * of per-frame channel sums, and the clock consumes them a tick at a time and passes them through
 * the virtual loudspeaker. It appends what it heard, with the played signal beside it, to the
 * capture ring that ReadCapture drains. One mutex guards all shared state, and three condition
 * variables wake the clock, the writer and the reader. m_written and m_played are running frame
 * totals: their difference is the queue length, and each modulo kOutputCapacity is a ring
 * position.
 */
#include "audio/sim/CSimLoopback.h"

#include <chrono>
#include <cstring>

namespace {

constexpr auto kIdleWait = std::chrono::milliseconds(10);
constexpr auto kMaxLag = std::chrono::milliseconds(100);
// Fast mode with nobody listening: a replay. The writer plays each full batch
// itself as it queues it (no thread hand-over per write); the clock plays
// what is left over once the writer has paused for kFlushWait.
constexpr uint64_t kUnheardBatch = CSimLoopback::kOutputCapacity / 8;
constexpr auto kFlushWait = std::chrono::milliseconds(1);
// 1e9 * 128 / 48000 = 2666666 ns, about 2.67 ms per tick.
constexpr auto kTickDuration = std::chrono::nanoseconds(1000000000LL * CSimLoopback::kTickFrames / CSimLoopback::kRate);
// A played 16-bit sample on the 32-bit scale of the capture.
constexpr int32_t kPlayedToCaptured = 65536;

void CopyName(char* name, size_t size, const char* text) {
  if (size == 0) {
    return;
  }
  // Copies at most size - 1 characters and always terminates the result.
  const size_t length = strnlen(text, size - 1);
  std::memcpy(name, text, length);
  name[length] = '\0';
}

}  // namespace

// The clock thread starts here; m_clock is declared last, so every other member is initialised
// before Run first reads them.
CSimLoopback::CSimLoopback(bool fast) : m_fast(fast), m_clock([this] { Run(); }) {}

CSimLoopback::~CSimLoopback() {
  {
    std::lock_guard<std::mutex> lock(m_lock);
    // Set under the lock so each waiter's predicate sees it; all three condition variables are
    // then woken so no thread is left blocked before the join.
    m_stopping = true;
  }
  m_wake.notify_all();
  m_room.notify_all();
  m_captured.notify_all();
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

void CSimLoopback::SetPlayedOnSecondChannel(bool played) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_playedOnSecond = played;
}

void CSimLoopback::UnplugOutput(bool unplugged) {
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_outputUnplugged = unplugged;
  }
  m_room.notify_all();
}

void CSimLoopback::UnplugInput(bool unplugged) {
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_inputUnplugged = unplugged;
  }
  m_captured.notify_all();
}

uint32_t CSimLoopback::DropoutReports() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_dropouts;
}

bool CSimLoopback::IsOutput(int32_t device) { return device == 0 || device == kDefaultOutput; }

// ---- lists and volume -----------------------------------------------------------

DeviceError CSimLoopback::InputCount(uint32_t& count) {
  std::lock_guard<std::mutex> lock(m_lock);
  // An unplugged input empties the list, so InputName returns NoSuchDevice for every index.
  count = m_inputUnplugged ? 0 : 1;
  return DeviceError::None;
}

DeviceError CSimLoopback::InputName(uint32_t index, char* name, size_t size) {
  uint32_t count = 0;
  InputCount(count);
  if (index >= count) {
    return DeviceError::NoSuchDevice;
  }
  CopyName(name, size, kInputName);
  return DeviceError::None;
}

int32_t CSimLoopback::OutputCount() {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_outputUnplugged ? 0 : 1;
}

DeviceError CSimLoopback::OutputName(int32_t device, char* name, size_t size) {
  if (device != 0 || OutputCount() == 0) {
    return DeviceError::NoSuchDevice;
  }
  CopyName(name, size, kOutputName);
  return DeviceError::None;
}

DeviceError CSimLoopback::SetVolume(int32_t device, float level) {
  if (!IsOutput(device)) {
    return DeviceError::NoSuchDevice;
  }
  // The negated range test also refuses NaN, which fails every comparison.
  if (!(level >= 0.0f && level <= 1.0f)) {
    return DeviceError::Failed;
  }
  std::lock_guard<std::mutex> lock(m_lock);
  m_volume = level;
  return DeviceError::None;
}

DeviceError CSimLoopback::GetVolume(int32_t device, float& level) {
  if (!IsOutput(device)) {
    return DeviceError::NoSuchDevice;
  }
  std::lock_guard<std::mutex> lock(m_lock);
  level = m_volume;
  return DeviceError::None;
}

// ---- playback ---------------------------------------------------------------------

DeviceError CSimLoopback::OpenPlayback(int32_t device, uint32_t rate) {
  if (!IsOutput(device)) {
    return DeviceError::NoSuchDevice;
  }
  if (rate != static_cast<uint32_t>(kRate)) {
    return DeviceError::FormatRefused;
  }
  {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_outputUnplugged) {
      return DeviceError::NoSuchDevice;
    }
    if (m_outputOpen) {
      return DeviceError::DeviceBusy;
    }
    m_outputOpen = true;
    // Anything still queued from an earlier open is discarded by moving the played total up to the
    // written total.
    m_played = m_written;
    m_heardSinceOpen = false;
    m_starved = false;
  }
  m_wake.notify_all();
  return DeviceError::None;
}

uint32_t CSimLoopback::Room() const {
  const auto free = static_cast<uint32_t>(kOutputCapacity - (m_written - m_played));
  // With 1000 frames queued, 65536 - 1000 = 64536 free, less 64536 % 128 = 24, gives 64512.
  return free - free % kTickFrames;
}

DeviceError CSimLoopback::AwaitPlaybackRoom(uint32_t& frames, uint32_t atLeast, int32_t timeoutMs) {
  frames = 0;
  std::unique_lock<std::mutex> lock(m_lock);
  // atLeast 0 still waits for one frame, which Room's rounding makes a whole tick.
  const uint32_t wanted = atLeast > 0 ? atLeast : 1;
  const bool roomCame = m_room.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this, wanted] {
    return m_stopping || !m_outputOpen || m_outputUnplugged || Room() >= wanted;
  });
  if (!m_outputOpen) {
    return DeviceError::NotOpen;
  }
  if (m_outputUnplugged) {
    return DeviceError::DeviceGone;
  }
  // A wait that ended without enough room, by timeout or by stopping, returns no error and zero
  // frames.
  frames = roomCame && Room() >= wanted ? Room() : 0;
  return DeviceError::None;
}

DeviceError CSimLoopback::WritePlayback(const int16_t* frames, uint32_t count) {
  bool wakeClock = true;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_outputOpen) {
      return DeviceError::NotOpen;
    }
    if (m_outputUnplugged) {
      return DeviceError::DeviceGone;
    }
    if (m_written - m_played + count > kOutputCapacity) {
      return DeviceError::Failed;  // more than the room it reported
    }
    for (uint32_t n = 0; n < count; ++n) {
      // Each frame is stored as left plus right; the int32 sum of two int16 values cannot
      // overflow.
      m_output[(m_written + n) % kOutputCapacity] = frames[2 * n] + frames[2 * n + 1];
    }
    m_written += count;
    m_lastWrite = std::chrono::steady_clock::now();
    // A dry spell counts as a dropout only once more frames follow it, so the end of a playback is
    // not one.
    if (m_starved && count > 0) {
      m_starved = false;
      ++m_dropouts;
    }
    if (BatchingUnheard()) {
      // The clock is only needed for a remainder, and only woken for its first write.
      wakeClock = m_written - m_played == count;
      // kUnheardBatch is kOutputCapacity / 8 = 8192 frames: once that many are queued, this thread
      // plays them at once, leaving the clock only a shorter remainder.
      if (m_written - m_played >= kUnheardBatch) {
        m_played = m_written;
      }
    }
  }
  if (wakeClock) {
    m_wake.notify_all();
  }
  return DeviceError::None;
}

DeviceError CSimLoopback::DropPlayback() {
  {
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_outputOpen) {
      return DeviceError::NotOpen;
    }
    m_played = m_written;
    m_starved = false;
  }
  m_room.notify_all();
  return DeviceError::None;
}

void CSimLoopback::ClosePlayback() {
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_outputOpen = false;
  }
  m_room.notify_all();
}

// ---- capture ----------------------------------------------------------------------

DeviceError CSimLoopback::OpenCapture(uint32_t index, uint32_t rate, uint32_t channels) {
  if (index != 0) {
    return DeviceError::NoSuchDevice;
  }
  if (rate != static_cast<uint32_t>(kRate) || channels < 1 || channels > kMaxCaptureChannels) {
    return DeviceError::FormatRefused;
  }
  std::lock_guard<std::mutex> lock(m_lock);
  if (m_inputUnplugged) {
    return DeviceError::NoSuchDevice;
  }
  if (m_captureOpen) {
    return DeviceError::DeviceBusy;
  }
  m_captureOpen = true;
  m_channels = channels;
  return DeviceError::None;
}

DeviceError CSimLoopback::StartCapture() {
  {
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_captureOpen) {
      return DeviceError::NotOpen;
    }
    m_inputHead = 0;
    m_inputCount = 0;
    m_started = true;
  }
  m_wake.notify_all();
  return DeviceError::None;
}

DeviceError CSimLoopback::StopCapture() {
  {
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_captureOpen) {
      return DeviceError::NotOpen;
    }
    // Frames already captured stay buffered; ReadCapture still hands them out until CloseCapture
    // discards them.
    m_started = false;
  }
  m_captured.notify_all();
  return DeviceError::None;
}

DeviceError CSimLoopback::ReadCapture(const int32_t*& data, uint32_t& frames, int32_t timeoutMs) {
  data = nullptr;
  frames = 0;
  {
    std::unique_lock<std::mutex> lock(m_lock);
    // Waits for one whole tick, or until capture stops, the input is unplugged or the device
    // stops; a timeout falls through and reads whatever whole ticks exist.
    m_captured.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                        [this] { return m_stopping || !m_started || m_inputUnplugged || m_inputCount >= kTickFrames; });
    if (!m_captureOpen) {
      return DeviceError::NotOpen;
    }
    if (m_inputUnplugged) {
      return DeviceError::DeviceGone;
    }
    // 1300 buffered frames give ready = 1280 and frames = 1024, leaving 276 for the next read.
    const uint32_t ready = m_inputCount - m_inputCount % kTickFrames;
    frames = ready < kReadFrames ? ready : kReadFrames;
    for (uint32_t n = 0; n < frames; ++n) {
      const uint32_t at = (m_inputHead + n) % kInputCapacity;
      if (m_channels == 1) {
        m_read[n] = m_input[2 * at];
      } else {
        m_read[2 * n] = m_input[2 * at];
        // Two channels carry the microphone and either the played reference or a second copy of
        // the microphone.
        m_read[2 * n + 1] = m_playedOnSecond ? m_input[2 * at + 1] : m_input[2 * at];
      }
    }
    m_inputHead = (m_inputHead + frames) % kInputCapacity;
    m_inputCount -= frames;
    // Muted, the frames are still consumed and counted, but no data pointer is given, so the
    // caller receives silence of that length.
    data = m_muted ? nullptr : m_read;
  }
  // Reading frees input room, which fast mode's clock needs before its next tick.
  m_wake.notify_all();
  return DeviceError::None;
}

void CSimLoopback::CloseCapture() {
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_started = false;
    m_captureOpen = false;
    m_inputCount = 0;
  }
  m_captured.notify_all();
}

// ---- the clock --------------------------------------------------------------------

bool CSimLoopback::BatchingUnheard() const { return m_fast && m_outputOpen && !m_started; }

bool CSimLoopback::ReadyForTick() const {
  if (!m_outputOpen && !m_started) {
    return false;
  }
  if (!m_fast) {
    return true;
  }
  if (BatchingUnheard()) {
    // While batching, the clock plays a remainder only after the writer has been quiet for
    // kFlushWait.
    return m_written > m_played && std::chrono::steady_clock::now() - m_lastWrite >= kFlushWait;
  }
  // Fast mode otherwise ticks only when a full tick is queued and the capture ring has room for
  // one, so the output never runs dry and no captured tick is lost.
  const bool outputReady = !m_outputOpen || m_written - m_played >= kTickFrames;
  const bool inputReady = !m_started || kInputCapacity - m_inputCount >= kTickFrames;
  return outputReady && inputReady;
}

// Nobody listens: the output only advances and the loudspeaker rests; in fast
// mode everything queued is played at once.
void CSimLoopback::PlayUnheard() {
  {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_fast) {
      // Real time plays at most one tick per call, so an unheard output still drains at the
      // clock's rate.
      m_played = m_written;
    } else {
      const uint64_t available = m_written - m_played;
      m_played += available < kTickFrames ? available : kTickFrames;
    }
  }
  m_room.notify_all();
}

void CSimLoopback::Tick() {
  double played[kTickFrames];
  {
    std::lock_guard<std::mutex> lock(m_lock);
    const uint64_t start = m_played;
    const uint64_t available = m_outputOpen ? m_written - m_played : 0;
    m_played += available < kTickFrames ? available : kTickFrames;
    // A short output is a dry spell only after something has played since opening, so the silence
    // before the first write is not counted.
    if (m_outputOpen && available < kTickFrames && m_heardSinceOpen) {
      m_starved = true;  // an output that runs dry plays silence
    }
    m_heardSinceOpen = m_heardSinceOpen || available > 0;
    for (uint32_t n = 0; n < kTickFrames; ++n) {
      // Half the stored sum is the mean of both channels, scaled by the volume: left 1000 and
      // right 3000 at volume 0.5 give 4000 / 2 * 0.5 = 1000.
      played[n] = n < available ? m_output[(start + n) % kOutputCapacity] / 2.0 * m_volume : 0.0;
    }
  }
  m_room.notify_all();
  int32_t heard[kTickFrames];
  for (uint32_t n = 0; n < kTickFrames; ++n) {
    heard[n] = m_speaker.Process(played[n]);
  }
  {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_started) {
      // A full capture ring loses the whole tick rather than overwrite unread frames.
      if (kInputCapacity - m_inputCount < kTickFrames) {
        ++m_dropouts;  // the reader fell behind: this tick is lost
      } else {
        for (uint32_t n = 0; n < kTickFrames; ++n) {
          const uint32_t at = (m_inputHead + m_inputCount + n) % kInputCapacity;
          m_input[2 * at] = heard[n];
          // The played value is truncated to an integer and scaled onto the capture's 32-bit
          // range: 1000 becomes 65536000.
          m_input[2 * at + 1] = static_cast<int32_t>(played[n]) * kPlayedToCaptured;
        }
        m_inputCount += kTickFrames;
      }
    }
  }
  m_captured.notify_all();
}

void CSimLoopback::Run() {
  using Clock = std::chrono::steady_clock;
  auto next = Clock::now();
  std::unique_lock<std::mutex> lock(m_lock);
  while (!m_stopping) {
    if (!ReadyForTick()) {
      const bool flushSoon = BatchingUnheard() && m_written > m_played;
      // The wait ends on any notify, or after 1 ms when a batching remainder is pending and 10 ms
      // otherwise. next restarts from now, so a resumed real-time clock never catches up on idle
      // time.
      m_wake.wait_for(lock, flushSoon ? std::chrono::milliseconds(kFlushWait) : kIdleWait);
      next = Clock::now();
      continue;
    }
    if (!m_fast) {
      // The predicate is true only for stopping, so a timeout here means the tick is due.
      if (m_wake.wait_until(lock, next, [this] { return m_stopping; })) {
        break;
      }
      next += kTickDuration;
      // Falling more than 100 ms behind drops the backlog instead of ticking fast to catch up.
      if (Clock::now() - next > kMaxLag) {
        next = Clock::now();  // resynchronise after a long stall
      }
    }
    // Sampled under the lock, which is then released because Tick and PlayUnheard take it
    // themselves.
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
