#include "audio/MeasurementCore.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "common/CBulkMemory.h"
#include "curve/ResponseCurve.h"

namespace {

constexpr double kFullScaleInverse = 1.0 / 2147483648.0;  // 2^-31
constexpr double kBlockFloor = 2.5e-16;
constexpr int32_t kMaxMagnitude = 2147483647;
constexpr int32_t kRecordDivisor = 65536;
constexpr float kPeakScale = 1.25f;

int64_t Magnitude(int32_t value) { return std::llabs(static_cast<int64_t>(value)); }

// The channel of larger magnitude; the left one on equal magnitudes.
int32_t Louder(int32_t left, int32_t right) { return Magnitude(right) > Magnitude(left) ? right : left; }

void RaisePeak(std::atomic<int32_t>& peak, int32_t channel) {
  const float scaled = static_cast<float>(channel) * kPeakScale;
  // Nearest integer, halves away from zero: exact in double for any float.
  int64_t magnitude = static_cast<int64_t>(std::fabs(static_cast<double>(scaled)) + 0.5);
  if (magnitude > kMaxMagnitude) {
    magnitude = kMaxMagnitude;
  }
  if (magnitude > peak.load(std::memory_order_relaxed)) {
    peak.store(static_cast<int32_t>(magnitude), std::memory_order_relaxed);
  }
}

// Halves `peak` and returns the value it halved: a raise that lands between
// the read and the write makes the exchange fail and is read next time round.
int32_t HalvePeak(std::atomic<int32_t>& peak) {
  int32_t value = peak.load();
  while (!peak.compare_exchange_weak(value, value / 2)) {
  }
  return value;
}

}  // namespace

void* MeasurementCore::operator new(std::size_t size) {
  void* memory = CBulkMemory::Allocate(size);
  if (memory == nullptr) {
    throw std::bad_alloc();
  }
  return memory;
}

void MeasurementCore::operator delete(void* memory, std::size_t size) noexcept { CBulkMemory::Free(memory, size); }

MeasurementCore::MeasurementCore() = default;

void MeasurementCore::Intake(int32_t left, int32_t right) {
  std::lock_guard<CIntakeLock> lock(m_intakeLock);
  const int32_t ring = m_ringWrite.load(std::memory_order_relaxed);
  m_leftRing[ring] = left;
  m_rightRing[ring] = right;

  const int32_t write = m_recordWrite.load(std::memory_order_relaxed);
  m_recording[write] = static_cast<int16_t>(Louder(left, right) / kRecordDivisor);
  if (write >= m_recordTouched.load(std::memory_order_relaxed)) {
    m_recordTouched.store(write + 1, std::memory_order_relaxed);
  }
  m_recordedCount.store(m_recordedCount.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  m_recordWrite.store((write + 1) & (kRecordingSize - 1), std::memory_order_relaxed);

  RaisePeak(m_peakLeft, left);
  RaisePeak(m_peakRight, right);
  StepBlock(ring, m_blockFill.load(std::memory_order_relaxed) + 1);
}

// A complete block is analysed while the ring's write index is still on the
// frame that completed it; then the index moves past that frame.
void MeasurementCore::StepBlock(int32_t ring, int32_t fill) {
  m_ringWrite.store(ring, std::memory_order_relaxed);
  if (fill >= kBlockLength) {
    if (m_mode.load(std::memory_order_relaxed) != EMeasureMode::Idle) {
      AnalyseBlock();
    }
    fill -= kBlockLength;
  }
  m_blockFill.store(fill, std::memory_order_relaxed);
  m_ringWrite.store((ring + 1) & (kRingSize - 1), std::memory_order_relaxed);
}

int32_t MeasurementCore::IntakeRecordedRun(const int16_t* samples, int32_t count) {
  if (count <= 0) {
    return 0;
  }
  std::lock_guard<CIntakeLock> lock(m_intakeLock);
  const int32_t fill = m_blockFill.load(std::memory_order_relaxed);
  const int32_t taken = std::max(1, std::min(count, kBlockLength - fill));
  int32_t ring = m_ringWrite.load(std::memory_order_relaxed);
  int32_t write = m_recordWrite.load(std::memory_order_relaxed);
  int32_t touched = m_recordTouched.load(std::memory_order_relaxed);
  int64_t loudest = 0;
  // In straight runs that wrap neither ring, so that the loop vectorises.
  for (int32_t i = 0; i < taken;) {
    const int32_t run = std::min({taken - i, kRingSize - ring, kRecordingSize - write});
    for (int32_t k = 0; k < run; ++k) {
      // Both channels carry the sample: the louder of the two is either.
      const int32_t value = samples[i + k] * kReplayScale;
      m_leftRing[ring + k] = value;
      m_rightRing[ring + k] = value;
      m_recording[write + k] = static_cast<int16_t>(value / kRecordDivisor);
      loudest = std::max(loudest, Magnitude(value));
    }
    touched = std::max(touched, write + run);
    i += run;
    ring = (ring + run) & (kRingSize - 1);
    write = (write + run) & (kRecordingSize - 1);
  }
  // The analysis ring's index of the run's last frame.
  ring = (ring - 1) & (kRingSize - 1);
  m_recordTouched.store(touched, std::memory_order_relaxed);
  m_recordedCount.store(m_recordedCount.load(std::memory_order_relaxed) + taken, std::memory_order_relaxed);
  m_recordWrite.store(write, std::memory_order_relaxed);
  // The held peak grows with the magnitude alone, so the run's largest
  // magnitude (within int32: a 16-bit sample times kReplayScale) raises it as
  // far as all of its samples in turn would.
  RaisePeak(m_peakLeft, static_cast<int32_t>(loudest));
  RaisePeak(m_peakRight, static_cast<int32_t>(loudest));
  // The last sample's block step, as Intake takes it.
  StepBlock(ring, fill + taken);
  return taken;
}

void MeasurementCore::RestartBlocks(int32_t phase) {
  std::lock_guard<CIntakeLock> lock(m_intakeLock);
  m_blockFill.store(phase);
}

double MeasurementCore::BlockLevelDb(int32_t peak) {
  return 20.0 * std::log10(std::fmax(static_cast<double>(peak) * kFullScaleInverse, kBlockFloor));
}

void MeasurementCore::TakePeaks(int32_t& left, int32_t& right) {
  left = HalvePeak(m_peakLeft);
  right = HalvePeak(m_peakRight);
}

void MeasurementCore::ClearPeaks() {
  m_peakLeft.store(0);
  m_peakRight.store(0);
}

// The larger magnitude of either channel over ring entries [from, to).
int64_t MeasurementCore::RingPeak(int32_t from, int32_t to) const {
  int64_t peak = 0;
  for (int32_t r = from; r < to; ++r) {
    peak = std::max(peak, std::max(Magnitude(m_leftRing[r]), Magnitude(m_rightRing[r])));
  }
  return peak;
}

void MeasurementCore::AnalyseBlock() {
  int32_t r = (m_ringWrite.load(std::memory_order_relaxed) - kBlockLength + kRingSize) % kRingSize;
  int64_t peak = 0;
  bool triggered = m_detector.Triggered();
  int32_t n = 0;
  // Until the signal is found, each frame also steps the detector.
  for (; n < kBlockLength && !triggered; ++n) {
    const int64_t a = Magnitude(m_leftRing[r]);
    const int64_t b = Magnitude(m_rightRing[r]);
    triggered = m_detector.Step(static_cast<double>(b > a ? m_rightRing[r] : m_leftRing[r]));
    if (triggered) {
      OnDetection();
    }
    peak = std::max(peak, std::max(a, b));
    r = (r + 1) % kRingSize;
  }
  // The rest of the block gives its peak alone: the ring read as at most two
  // straight runs, the same maximum without a step per frame.
  const int32_t stop = r + (kBlockLength - n);
  peak = std::max(
      peak, stop <= kRingSize ? RingPeak(r, stop) : std::max(RingPeak(r, kRingSize), RingPeak(0, stop - kRingSize)));
  const double level = BlockLevelDb(static_cast<int32_t>(peak));
  if (!triggered) {
    return;
  }
  const int32_t blocks = m_blocksSinceTrigger.load(std::memory_order_relaxed) + 1;
  m_blocksSinceTrigger.store(blocks, std::memory_order_relaxed);
  if (blocks > kSkippedBlocks && m_curve != nullptr) {
    m_curve->AddPoint(level);
  }
}

// The recording restarts kPreTrigger samples back.
void MeasurementCore::OnDetection() {
  m_recordedCount.store(kPreTrigger, std::memory_order_relaxed);
  const int32_t write = m_recordWrite.load(std::memory_order_relaxed);
  m_recordStart.store(write >= kPreTrigger ? write - kPreTrigger : 0, std::memory_order_relaxed);
}

int32_t MeasurementCore::NextPoint() const {
  if (!m_detector.Triggered()) {
    return kNoPoint;
  }
  return m_blocksSinceTrigger.load(std::memory_order_relaxed) - kSkippedBlocks;
}

void MeasurementCore::ClearRecordingLocked() {
  m_recordedCount.store(0);
  m_recordWrite.store(0);
  m_recordStart.store(0);
  m_savedLength.store(0);
  m_blockFill.store(0);
  m_ringWrite.store(0);
  std::memset(m_recording, 0, sizeof(m_recording[0]) * m_recordTouched.load());
  m_recordTouched.store(0);
  m_peakLeft.store(0);
  m_peakRight.store(0);
}

void MeasurementCore::ClearRecording() {
  std::lock_guard<CIntakeLock> lock(m_intakeLock);
  ClearRecordingLocked();
}

void MeasurementCore::Reset() {
  std::lock_guard<CIntakeLock> lock(m_intakeLock);
  ClearRecordingLocked();
  std::memset(m_leftRing, 0, sizeof(m_leftRing));
  std::memset(m_rightRing, 0, sizeof(m_rightRing));
  m_detector.Reset();
  m_blocksSinceTrigger.store(0);
}

void MeasurementCore::MoveRecordingToStart() {
  const int32_t length = m_savedLength.load();
  const int32_t start = m_recordStart.load();
  if (length <= 0 || start == 0) {
    return;
  }
  std::lock_guard<CIntakeLock> lock(m_intakeLock);
  if (start + length <= m_recordTouched.load()) {
    // Not wrapped: only the recording itself needs to move.
    std::memmove(m_recording, m_recording + start, sizeof(m_recording[0]) * length);
  } else {
    // A rotation of the whole ring by `start` keeps every sample's order, also
    // when the recording runs past the ring's end, and needs no second buffer.
    std::rotate(m_recording, m_recording + start, m_recording + kRecordingSize);
    m_recordTouched.store(kRecordingSize);
  }
  m_recordStart.store(0);
}

MeasurementCore::Progress MeasurementCore::ReadProgress() const {
  return Progress{m_recordedCount.load(), m_recordWrite.load(),        m_ringWrite.load(),    m_blockFill.load(),
                  m_detector.Learned(),   m_blocksSinceTrigger.load(), m_detector.Threshold()};
}
