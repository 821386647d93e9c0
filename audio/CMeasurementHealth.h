#pragma once
// What went wrong while a live measurement ran, so that its result is not
// taken for sound when it is not: dropouts (gaps in the sound, reported by the
// device or found as a run of digital silence in the capture) and clipped
// samples (at or beyond full scale after the input gain).
//
// Counted on the capture thread, once per captured frame, with relaxed atomics
// only (no allocation, lock or logging); read by the front ends at any time.
// The counts start afresh when a measurement's sweep start is detected and are
// kept after it has ended, until the next one starts. Positions are response
// points: point k is the k-th block after the skipped ones, 0.02 s each.

#include <atomic>
#include <cstdint>

class CMeasurementHealth {
 public:
  // No point yet: before the sweep start has been detected.
  static constexpr int32_t kNoPoint = INT32_MIN;
  // Digital silence on both channels longer than this while the sweep plays
  // is a gap: no microphone or loudspeaker chain is ever exactly zero for
  // 0.67 ms, while one missed server cycle is 256 frames or more.
  static constexpr int32_t kZeroRunFrames = 32;
  // Silence at least this long that lasts to the end of the sweep is no gap
  // but the end of the sound (an output or a server gone): the measurement
  // was cut where it began.
  static constexpr int32_t kCutFrames = 12000;

  void Reset();
  // Called before the frames of each packet: the device's running total of its
  // own dropout reports (underflows, overflows, holes) and the point of the
  // packet's first frame. A rise within the sweep is a dropout there.
  void CountDeviceReports(uint32_t total, int32_t point, int32_t points);
  // One captured frame: `left`/`right` as the device delivered them, `clipped`
  // when either reached full scale after the input gain, `point` the response
  // point whose block the frame falls into (kNoPoint before the trigger).
  // `points` is how many points a sweep has.
  void CountFrame(int32_t left, int32_t right, bool clipped, int32_t point, int32_t points);

  int32_t Dropouts() const { return m_dropouts.load(std::memory_order_acquire); }
  // The point at which the first dropout happened; kNoPoint when none.
  int32_t FirstDropoutPoint() const { return m_firstDropout.load(std::memory_order_relaxed); }
  int32_t ClippedSamples() const { return m_clipped.load(std::memory_order_acquire); }
  // The points where clipping began and ended; kNoPoint when none clipped.
  int32_t FirstClippedPoint() const { return m_firstClipped.load(std::memory_order_relaxed); }
  int32_t LastClippedPoint() const { return m_lastClipped.load(std::memory_order_relaxed); }
  // Once the sweep is over: the point where the sound stopped for good (its
  // silence is also counted as a dropout there); kNoPoint when it never did.
  int32_t CutPoint() const;

 private:
  // Starts afresh at the first point of a new measurement.
  void Follow(int32_t point);
  void AddDropout(int32_t point);
  static bool InSweep(int32_t point, int32_t points) { return point >= 0 && point < points; }

  std::atomic<int32_t> m_dropouts{0};
  std::atomic<int32_t> m_firstDropout{kNoPoint};
  std::atomic<int32_t> m_clipped{0};
  std::atomic<int32_t> m_firstClipped{kNoPoint};
  std::atomic<int32_t> m_lastClipped{kNoPoint};
  // Capture-thread state (also cleared by Reset, before the thread counts).
  std::atomic<int32_t> m_lastDropout{kNoPoint};
  std::atomic<int32_t> m_zeroRun{0};
  std::atomic<int32_t> m_silenceStart{kNoPoint};  // the point of the run's first frame
  std::atomic<bool> m_soundSeen{false};
  std::atomic<uint32_t> m_deviceTotal{0};
  std::atomic<bool> m_active{false};
};
