// Measurement core: intake of frames, block analysis, chord detection.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "audio/BandPassCoefficients.h"
#include "audio/CAudio.h"
#include "curve/ResponseCurve.h"

namespace {

// Divides a 32-bit sample by 2^31, so full scale is 1.0, which is 0 dB.
constexpr double kFullScaleInverse = 1.0 / 2147483648.0;  // 2^-31
// Silence reads as 20*log10(2.5e-16), about -312 dB, instead of minus infinity.
constexpr double kBlockFloor = 2.5e-16;
constexpr double kBandFloor = 1e-6;
constexpr double kBandSmoothing = 0.997;
constexpr double kNoiseSmoothing = 0.999;
constexpr double kNoiseWeight = 0.001;
constexpr int32_t kMaxMagnitude = 2147483647;
constexpr int32_t kRecordDivisor = 65536;
constexpr float kPeakScale = 1.25f;

// Widened first so that INT32_MIN gives 2147483648 instead of overflowing.
int64_t Magnitude(int32_t value) { return std::llabs(static_cast<int64_t>(value)); }

// The channel of larger magnitude; the left one on equal magnitudes.
int32_t Louder(int32_t left, int32_t right) { return Magnitude(right) > Magnitude(left) ? right : left; }

void RaisePeak(std::atomic<int32_t>& peak, int32_t channel) {
  // With the 1.25 gain, a channel of 2000000000 scales to 2.5e9 and is then clamped to
  // kMaxMagnitude.
  const float scaled = static_cast<float>(channel) * kPeakScale;
  // Nearest integer, halves away from zero: exact in double for any float.
  int64_t magnitude = static_cast<int64_t>(std::fabs(static_cast<double>(scaled)) + 0.5);
  if (magnitude > kMaxMagnitude) {
    magnitude = kMaxMagnitude;
  }
  // The peak only rises here; HalvePeak, ClearPeaks and ClearRecordingState lower it.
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

// Static, so one volume call at a time across every CAudio object, not per object.
std::atomic<int32_t> CAudio::s_volumeBusy{0};

void* CAudio::operator new(std::size_t size) {
  void* memory = CBulkMemory::Allocate(size);
  if (memory == nullptr) {
    // Throwing on null keeps a new-expression from constructing into no memory.
    throw std::bad_alloc();
  }
  return memory;
}

void CAudio::operator delete(void* memory, std::size_t size) noexcept { CBulkMemory::Free(memory, size); }

// Every buffer is already zero (see operator new).
CAudio::CAudio(std::unique_ptr<CAudioDevice> device) : m_device(std::move(device)) {}

CAudio::~CAudio() {
  // The timer first, so no PlaybackEndProc runs while the rest goes away;
  // then every thread has ended before anything it touches is released.
  m_endTimer.Stop();
  CloseInput();
  StopPlayback();
  CloseOutput();
  m_device.reset();
}

void CAudio::IntakeFrame(int32_t left, int32_t right) {
  std::lock_guard<CIntakeLock> lock(m_intakeLock);
  const int32_t ring = m_ringWrite.load(std::memory_order_relaxed);
  m_leftRing[ring] = left;
  m_rightRing[ring] = right;

  const int32_t write = m_recordWrite.load(std::memory_order_relaxed);
  // The recording is mono: the louder channel divided by 65536, e.g. 2147483647 / 65536 = 32767,
  // truncated toward zero.
  m_recording[write] = static_cast<int16_t>(Louder(left, right) / kRecordDivisor);
  // m_recordTouched is one past the highest slot ever written, so ClearRecordingState zeroes only
  // that prefix.
  if (write >= m_recordTouched.load(std::memory_order_relaxed)) {
    m_recordTouched.store(write + 1, std::memory_order_relaxed);
  }
  m_recordedCount.store(m_recordedCount.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  // The mask wraps the index and requires kRecordingSize to be a power of two, as kRingSize must
  // be below.
  m_recordWrite.store((write + 1) & (kRecordingSize - 1), std::memory_order_relaxed);

  RaisePeak(m_peakLeft, left);
  RaisePeak(m_peakRight, right);

  int32_t fill = m_blockFill.load(std::memory_order_relaxed) + 1;
  // Subtracting instead of zeroing keeps a start phase set from outside; blocks that end while
  // neither measuring nor replaying are counted but not analysed.
  if (fill >= kBlockLength) {
    if (m_measuring.load(std::memory_order_relaxed) != 0 || m_replaying.load(std::memory_order_relaxed) != 0) {
      // It runs before m_ringWrite advances, so it reads the kBlockLength slots ending just before
      // the one this frame went to.
      AnalyseBlock();
    }
    fill -= kBlockLength;
  }
  m_blockFill.store(fill, std::memory_order_relaxed);
  m_ringWrite.store((ring + 1) & (kRingSize - 1), std::memory_order_relaxed);
}

// A peak of 2^31 gives 0 dB, 2^30 about -6.02 dB, and 0 gives the floor.
double CAudio::BlockLevelDb(int32_t peak) {
  return 20.0 * std::log10(std::fmax(static_cast<double>(peak) * kFullScaleInverse, kBlockFloor));
}

void CAudio::TakePeaks(int32_t& left, int32_t& right) {
  left = HalvePeak(m_peakLeft);
  right = HalvePeak(m_peakRight);
}

void CAudio::ClearPeaks() {
  m_peakLeft.store(0);
  m_peakRight.store(0);
}

void CAudio::AnalyseBlock() {
  int32_t r = (m_ringWrite.load(std::memory_order_relaxed) - kBlockLength + kRingSize) % kRingSize;
  int64_t peak = 0;
  bool triggered = m_triggered.load(std::memory_order_relaxed) != 0;
  for (int32_t n = 0; n < kBlockLength; ++n) {
    const int64_t a = Magnitude(m_leftRing[r]);
    const int64_t b = Magnitude(m_rightRing[r]);
    if (!triggered) {
      // Until the trigger, each sample of the louder channel (right only when strictly louder)
      // goes to the detector, keeping its filters and averages current.
      triggered = DetectSweepStart(static_cast<double>(b > a ? m_rightRing[r] : m_leftRing[r]));
    }
    const int64_t larger = a > b ? a : b;
    if (larger > peak) {
      peak = larger;
    }
    r = (r + 1) % kRingSize;
  }
  const double level = BlockLevelDb(static_cast<int32_t>(peak));
  if (!triggered) {
    return;
  }
  const int32_t blocks = m_blocksSinceTrigger.load(std::memory_order_relaxed) + 1;
  m_blocksSinceTrigger.store(blocks, std::memory_order_relaxed);
  // Points start with block kSkippedBlocks + 1 after the trigger and are added only while a graph
  // is set.
  if (blocks > kSkippedBlocks && m_graph != nullptr) {
    m_graph->AddPoint(level);
  }
}

bool CAudio::DetectSweepStart(double sample) {
  if (m_triggered.load(std::memory_order_relaxed) != 0) {
    return true;
  }
  double y[bandpass::kFilters];
  for (int k = 0; k < bandpass::kFilters; ++k) {
    y[k] = BandPass(k, sample);
  }
  const double c = 1.0 - kBandSmoothing;
  double d[bandpass::kFilters];
  for (int k = 0; k < bandpass::kFilters; ++k) {
    m_bandLevel[k] = std::fabs(y[k]) * c + m_bandLevel[k] * kBandSmoothing;
  }
  for (int k = 0; k < bandpass::kFilters; ++k) {
    d[k] = 20.0 * std::log10(std::fmax(m_bandLevel[k] * kFullScaleInverse, kBandFloor));
  }
  // All three of the first bands must exceed the threshold; while m_threshold is still 0 after
  // ResetDetector, that means above full scale.
  if (d[0] > m_threshold && d[1] > m_threshold && d[2] > m_threshold) {
    m_triggered.store(1, std::memory_order_relaxed);
    // The recording is made to begin kPreTrigger samples back, clamped to slot 0 instead of
    // wrapping when fewer slots precede the write index.
    m_recordedCount.store(kPreTrigger, std::memory_order_relaxed);
    const int32_t write = m_recordWrite.load(std::memory_order_relaxed);
    m_recordStart.store(write >= kPreTrigger ? write - kPreTrigger : 0, std::memory_order_relaxed);
    return true;
  }
  const int32_t learned = m_learnCount.load(std::memory_order_relaxed) + 1;
  m_learnCount.store(learned, std::memory_order_relaxed);
  // The noise estimate averages the three bands' dB values and moves by 0.1% per sample, starting
  // from 0 dB after a reset.
  m_noiseLevel = ((d[0] + d[1] + d[2]) / 3.0) * kNoiseWeight + m_noiseLevel * kNoiseSmoothing;
  // The threshold is set once, at exactly kLearnLength samples; later samples still move the noise
  // estimate but not the threshold.
  if (learned == kLearnLength) {
    m_threshold = m_noiseLevel + kThresholdMargin;
  }
  return false;
}

// A cascade of biquad stages in direct form II: w is the input minus the feedback terms, the
// output mixes w with its two delayed values, then the delays shift.
double CAudio::BandPass(int filter, double x) {
  double value = x;
  for (int stage = 0; stage < bandpass::kStages; ++stage) {
    const double* c = bandpass::kTable[filter][stage];
    double* state = m_bandState[filter][stage];
    const double w1 = state[0];
    const double w2 = state[1];
    const double w = value - c[bandpass::kA1] * w1 - c[bandpass::kA2] * w2;
    value = c[bandpass::kB0] * w + c[bandpass::kB1] * w1 + c[bandpass::kB2] * w2;
    state[1] = w1;
    state[0] = w;
  }
  return value;
}

// What the capture thread also clears when it starts (not the detector).
void CAudio::ClearRecordingState() {
  m_recordedCount.store(0);
  m_recordWrite.store(0);
  m_recordStart.store(0);
  m_savedLength.store(0);
  m_blockFill.store(0);
  m_ringWrite.store(0);
  // Only the touched prefix is zeroed, which has to happen before m_recordTouched is reset.
  std::memset(m_recording, 0, sizeof(m_recording[0]) * m_recordTouched.load());
  m_recordTouched.store(0);
  m_peakLeft.store(0);
  m_peakRight.store(0);
}

void CAudio::ResetDetector() {
  std::memset(m_leftRing, 0, sizeof(m_leftRing));
  std::memset(m_rightRing, 0, sizeof(m_rightRing));
  std::memset(m_bandState, 0, sizeof(m_bandState));
  std::memset(m_bandLevel, 0, sizeof(m_bandLevel));
  m_noiseLevel = 0.0;
  m_threshold = 0.0;
  m_learnCount.store(0);
  m_triggered.store(0);
  m_blocksSinceTrigger.store(0);
}

void CAudio::ResetMeasurement() {
  // Held so that no frame is taken in halfway through the reset.
  std::lock_guard<CIntakeLock> lock(m_intakeLock);
  ClearRecordingState();
  ResetDetector();
  m_captureError.store(0);
}

void CAudio::FreezeRecording() { m_savedLength.store(m_recordedCount.load()); }

void CAudio::MoveRecordingToStart() {
  const int32_t length = m_savedLength.load();
  const int32_t start = m_recordStart.load();
  if (length <= 0 || start == 0) {
    return;
  }
  std::lock_guard<CIntakeLock> lock(m_intakeLock);
  // In this branch the recording lies in one piece between `start` and the touched end.
  if (start + length <= m_recordTouched.load()) {
    // Not wrapped: only the recording itself needs to move.
    std::memmove(m_recording, m_recording + start, sizeof(m_recording[0]) * length);
  } else {
    // A rotation of the whole ring by `start` keeps every sample's order, also
    // when the recording runs past the ring's end, and needs no second buffer.
    std::rotate(m_recording, m_recording + start, m_recording + kRecordingSize);
    // After a rotation the whole ring may hold data, so every slot counts as touched.
    m_recordTouched.store(kRecordingSize);
  }
  m_recordStart.store(0);
}
