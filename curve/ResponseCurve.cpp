#include "curve/ResponseCurve.h"

#include <algorithm>

namespace {

constexpr int32_t kKernelHalf = ResponseCurve::kKernelSize / 2;
constexpr int32_t kSampledEntries = ResponseCurve::kCorrectionSteps + 1;

}  // namespace

void ResponseCurve::SampleCorrection(const CCalibrationPoints& points, double fMin, double fMax, double* out) {
  for (int32_t i = 0; i < kSampledEntries; ++i) {
    out[i] = points.LevelAt(std::log10(CorrectionFrequency(fMin, fMax, i)));
  }
  std::fill(out + kSampledEntries, out + kCorrectionSize, out[kCorrectionSteps]);
}

ResponseCurve::ResponseCurve() {
  for (auto& point : m_points) {
    point.store(kEmptyPoint, std::memory_order_relaxed);
  }
  double sum = 0.0;
  for (int32_t k = 0; k < kKernelSize; ++k) {
    sum += smoothing::kWeights[k];
  }
  for (int32_t k = 0; k < kKernelSize; ++k) {
    m_kernel[k] = smoothing::kWeights[k] / sum;
  }
}

void ResponseCurve::SetNotifications(void* context, Notify pointAdded, Notify curveFull) {
  m_notifyContext = context;
  m_pointAdded = pointAdded;
  m_curveFull = curveFull;
}

void ResponseCurve::AddPoint(double levelDb) {
  const int32_t count = m_pointCount.load(std::memory_order_relaxed);
  if (count > kLastPoint) {
    if (m_measurementEnded.exchange(1) == 0 && m_curveFull != nullptr) {
      m_curveFull(m_notifyContext);
    }
    return;
  }
  m_points[count].store(levelDb, std::memory_order_relaxed);
  m_pointCount.store(count + 1, std::memory_order_release);
  if (m_pointAdded != nullptr) {
    m_pointAdded(m_notifyContext);
  }
}

void ResponseCurve::ResetCurve() {
  for (auto& point : m_points) {
    point.store(kEmptyPoint, std::memory_order_relaxed);
  }
  m_pointCount.store(0, std::memory_order_release);
}

double ResponseCurve::Level(int32_t index) const {
  const double measured = RawPoint(index);
  return CorrectionActive() && index < PointCount() ? measured - m_correction[index] : measured;
}

bool ResponseCurve::HasData() const {
  for (int32_t i = 0; i < kCurveSize; ++i) {
    if (Level(i) > kBottomDb) return true;
  }
  return false;
}

void ResponseCurve::Smooth() {
  // The curve is extended beyond each end by repeating its end value.
  for (int32_t n = 0; n <= kLastPoint; ++n) {
    double value = 0.0;
    for (int32_t k = 0; k < kKernelSize; ++k) {
      const int32_t i = std::clamp(n + k - kKernelHalf, 0, kLastPoint);
      value += m_kernel[k] * Level(i);
    }
    m_smoothed[n] = value;
  }
}

void ResponseCurve::SetCalibration(const CCalibrationPoints& points, double fMin, double fMax) {
  SampleCorrection(points, fMin, fMax, m_correction);
  m_calibrationPoints = points;
}
