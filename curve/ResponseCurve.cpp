/*
 * Keeps a fixed-size curve of measured levels that one producer appends to while other threads
 * read it, a correction table sampled from calibration points, and a normalised smoothing kernel.
 * AddPoint stores each value before publishing the new count, so a reader that loads the count
 * first sees only stored values below it. Shown subtracts the correction only below that count.
 * Smooth works on one snapshot taken through ShownLevels.
 */
#include "curve/ResponseCurve.h"

#include <algorithm>
#include <iterator>

namespace {

// Offset that centres the kernel on the point being smoothed.
constexpr int32_t kKernelHalf = ResponseCurve::kKernelSize / 2;
constexpr int32_t kSampledEntries = ResponseCurve::kCorrectionSteps + 1;

}  // namespace

// out must hold kCorrectionSize entries; LevelAt is given the base-10 logarithm of each grid
// frequency.
void ResponseCurve::SampleCorrection(const CCalibrationPoints& points, double fMin, double fMax, double* out) {
  for (int32_t i = 0; i < kSampledEntries; ++i) {
    out[i] = points.LevelAt(std::log10(CorrectionFrequency(fMin, fMax, i)));
  }
  // Entries 1000 and 1001 repeat entry 999, so any point index up to 1001 finds a correction.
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
    // Each weight is divided by the sum so the weights add to one, and a flat curve keeps its
    // level when smoothed.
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
  // A count of 1001 means points 0..1000 are stored; exchange lets curveFull fire only for the
  // first refusal until ClearMeasurementEnded resets the flag.
  if (count > kLastPoint) {
    if (m_measurementEnded.exchange(1) == 0 && m_curveFull != nullptr) {
      m_curveFull(m_notifyContext);
    }
    return;
  }
  m_points[count].store(levelDb, std::memory_order_relaxed);
  // The release store after the value lets a reader that acquires the count see the value at every
  // index below it.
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

double ResponseCurve::Level(int32_t index) const { return Shown(index, PointCount(), CorrectionActive()); }

void ResponseCurve::ShownLevels(double (&out)[kCurveSize]) const {
  const int32_t count = PointCount();
  // Count and switch are read once so every entry of out agrees; entries at or past the count stay
  // kEmptyPoint, uncorrected.
  const bool corrected = CorrectionActive();
  for (int32_t i = 0; i < kCurveSize; ++i) {
    out[i] = Shown(i, count, corrected);
  }
}

bool ResponseCurve::HasData() const {
  double shown[kCurveSize];
  ShownLevels(shown);
  // Empty entries (-200) never count; a corrected level at or below -90 dB counts as no data.
  return std::any_of(std::begin(shown), std::end(shown), [](double level) { return level > kBottomDb; });
}

void ResponseCurve::Smooth() {
  // The levels as shown, read once each; the curve is extended beyond each end
  // by repeating its end value.
  double shown[kCurveSize];
  ShownLevels(shown);
  for (int32_t n = 0; n <= kLastPoint; ++n) {
    double value = 0.0;
    for (int32_t k = 0; k < kKernelSize; ++k) {
      // Taps before point 0 or after point 1000 read the end values, e.g. at n = 0 every tap with
      // n + k < kKernelHalf reads shown[0]; while the curve fills, entries past the count enter as
      // kEmptyPoint.
      value += m_kernel[k] * shown[std::clamp(n + k - kKernelHalf, 0, kLastPoint)];
    }
    m_smoothed[n] = value;
  }
}

void ResponseCurve::SetCalibration(const CCalibrationPoints& points, double fMin, double fMax) {
  SampleCorrection(points, fMin, fMax, m_correction);
  m_calibrationPoints = points;
}
