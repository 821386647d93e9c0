#include "audio/CMeasurementHealth.h"

void CMeasurementHealth::Reset() {
  m_dropouts.store(0, std::memory_order_relaxed);
  m_firstDropout.store(kNoPoint, std::memory_order_relaxed);
  m_lastDropout.store(kNoPoint, std::memory_order_relaxed);
  m_clipped.store(0, std::memory_order_relaxed);
  m_firstClipped.store(kNoPoint, std::memory_order_relaxed);
  m_lastClipped.store(kNoPoint, std::memory_order_relaxed);
  m_zeroRun.store(0, std::memory_order_relaxed);
  m_silenceStart.store(kNoPoint, std::memory_order_relaxed);
  m_soundSeen.store(false, std::memory_order_relaxed);
}

void CMeasurementHealth::Follow(int32_t point) {
  const bool active = point != kNoPoint;
  if (active && !m_active.load(std::memory_order_relaxed)) {
    Reset();
  }
  m_active.store(active, std::memory_order_relaxed);
}

void CMeasurementHealth::AddDropout(int32_t point) {
  // One gap is often both reported by the device and heard as silence: a
  // dropout at the point of the last one, or the next, is that same gap.
  const int32_t last = m_lastDropout.exchange(point, std::memory_order_relaxed);
  if (last != kNoPoint && point <= last + 1) return;
  // Only this thread counts: the position is stored before the count that
  // makes it visible.
  if (m_dropouts.load(std::memory_order_relaxed) == 0) {
    m_firstDropout.store(point, std::memory_order_relaxed);
  }
  m_dropouts.fetch_add(1, std::memory_order_release);
}

void CMeasurementHealth::CountDeviceReports(uint32_t total, int32_t point, int32_t points) {
  const bool wasActive = m_active.load(std::memory_order_relaxed);
  Follow(point);
  const uint32_t before = m_deviceTotal.exchange(total, std::memory_order_relaxed);
  // Reports during the chord and the skipped blocks matter as much: the
  // sweep's timing is off from there on.
  if (wasActive && total != before && point != kNoPoint && point < points) {
    AddDropout(point < 0 ? 0 : point);
  }
}

void CMeasurementHealth::CountFrame(int32_t left, int32_t right, bool clipped, int32_t point, int32_t points) {
  Follow(point);
  if (!InSweep(point, points)) {
    return;
  }
  if (clipped) {
    if (m_clipped.load(std::memory_order_relaxed) == 0) {
      m_firstClipped.store(point, std::memory_order_relaxed);
    }
    m_lastClipped.store(point, std::memory_order_relaxed);
    m_clipped.fetch_add(1, std::memory_order_release);
  }
  // The first points may come before the sweep has reached the input (the
  // chain's latency): silence counts only once sound has come.
  if (left != 0 || right != 0) {
    m_soundSeen.store(true, std::memory_order_relaxed);
    m_zeroRun.store(0, std::memory_order_relaxed);
    return;
  }
  if (!m_soundSeen.load(std::memory_order_relaxed)) {
    return;
  }
  const int32_t run = m_zeroRun.load(std::memory_order_relaxed) + 1;
  if (run == 1) {
    m_silenceStart.store(point, std::memory_order_relaxed);
  }
  m_zeroRun.store(run, std::memory_order_release);
  if (run == kZeroRunFrames + 1) {
    AddDropout(point);
  }
}

int32_t CMeasurementHealth::CutPoint() const {
  return m_zeroRun.load(std::memory_order_acquire) >= kCutFrames ? m_silenceStart.load(std::memory_order_relaxed)
                                                                 : kNoPoint;
}
