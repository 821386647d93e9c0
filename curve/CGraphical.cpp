/*
 * Holds the measured curve shared by the producer thread and its readers. AddPoint appends one
 * level at a time, subtracting the calibration correction when it is active. It publishes each
 * value before the count, notifies after every point, and notifies once more when the curve is
 * full. ResetCurve empties the curve for a new sweep, and Smooth and ShiftByCorrection work on the
 * stored points.
 */
#include "curve/CGraphical.h"

namespace {

constexpr int32_t kLastPoint = CGraphical::kMaxPoints - 1;
constexpr int32_t kKernelHalf = CGraphical::kKernelSize / 2;

}  // namespace

CGraphical::CGraphical() {
  for (auto& point : m_rawCurve) {
    point.store(kEmptyPoint, std::memory_order_relaxed);
  }
}

void CGraphical::SetNotifications(void* context, Notify pointAdded, Notify curveFull) {
  m_notifyContext = context;
  m_pointAdded = pointAdded;
  m_curveFull = curveFull;
}

void CGraphical::AddPoint(double levelDb) {
  const int32_t count = m_pointCount.load(std::memory_order_relaxed);
  // Once 1001 points are stored, further points are dropped. The exchange lets only the first
  // dropped point call curveFull, until m_measurementEnded is cleared.
  if (count > kLastPoint) {
    if (m_measurementEnded.exchange(1) == 0 && m_curveFull != nullptr) {
      m_curveFull(m_notifyContext);
    }
    return;
  }
  double value = levelDb;
  if (m_correctionActive.load()) {
    value = levelDb - m_calibCorrection[count];
  }
  m_rawCurve[count].store(value, std::memory_order_relaxed);
  // The release store pairs with the acquire in PointCount, so a reader that sees the new count
  // also sees the value stored before it.
  m_pointCount.store(count + 1, std::memory_order_release);
  if (m_pointAdded != nullptr) {
    m_pointAdded(m_notifyContext);
  }
}

void CGraphical::ResetCurve() {
  for (auto& point : m_rawCurve) {
    point.store(kEmptyPoint, std::memory_order_relaxed);
  }
  m_pointCount.store(0, std::memory_order_release);
  m_hasData = 0;
}

bool CGraphical::HasData() {
  for (const auto& point : m_rawCurve) {
    if (point.load(std::memory_order_relaxed) > kBottomDb) {
      m_hasData = 1;
      return true;
    }
  }
  m_hasData = 0;
  return false;
}

void CGraphical::Smooth() {
  double sum = 0.0;
  for (int32_t k = 0; k < kKernelSize; ++k) {
    sum += smoothing::kWeights[k];
  }
  // The weights are scaled to sum to 1, so a flat curve stays flat. At point 0, the taps that fall
  // before the start all read point 0.
  for (int32_t k = 0; k < kKernelSize; ++k) {
    m_smoothKernel[k] = smoothing::kWeights[k] / sum;
  }
  // The curve is extended beyond each end by repeating its end value.
  for (int32_t n = 0; n <= kLastPoint; ++n) {
    double value = 0.0;
    for (int32_t k = 0; k < kKernelSize; ++k) {
      int32_t i = n + k - kKernelHalf;
      i = i < 0 ? 0 : (i > kLastPoint ? kLastPoint : i);
      value += m_smoothKernel[k] * RawPoint(i);
    }
    m_smoothCurve[n] = value;
  }
}

void CGraphical::ShiftByCorrection(double sign) {
  const int32_t count = m_pointCount.load(std::memory_order_acquire);
  for (int32_t i = 0; i < count && i < kCorrectionSize; ++i) {
    const double value = RawPoint(i);
    // Empty entries at -200 are skipped so that they keep their marker.
    if (value > kEmptyPoint) m_rawCurve[i].store(value + sign * m_calibCorrection[i], std::memory_order_relaxed);
  }
}
