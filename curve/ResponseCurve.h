#pragma once
// The response curve: up to 1001 points appended by the audio engine's
// producer thread and read by the drawing on the user-interface thread, the
// microphone's correction over the measured range, the calibration file's
// points, and the smoothed copy of the curve. Plain C++: the engine, the
// drawing, the calibration and the command line all use it; what the graph
// shows and which microphone the user chose are kept by their owners.
//
// The points are kept as measured; the correction is taken off when they are
// read (Level), so switching the calibration on and off never changes them.

#include <atomic>
#include <cmath>
#include <cstdint>

#include "common/CalibrationText.h"
#include "common/SmoothingKernel.h"

class ResponseCurve {
 public:
  static constexpr int32_t kCurveSize = 1020;  // entries of the curve arrays
  static constexpr int32_t kMaxPoints = 1001;  // points 0..1000
  static constexpr int32_t kLastPoint = kMaxPoints - 1;
  static constexpr int32_t kCorrectionSize = 1002;
  static constexpr int32_t kKernelSize = smoothing::kTaps;
  static constexpr double kEmptyPoint = -200.0;  // marks an empty entry
  static constexpr double kBottomDb = -90.0;     // bottom of the graph

  // The point grid: point k of a sweep from fMin to fMax lies at
  // fMin (fMax/fMin)^(k/1000). The painter, the cursor read-out, the CSV and
  // the health warnings all name a point's frequency with this.
  static double PointFrequency(double fMin, double fMax, int32_t index) {
    return fMin * std::pow(fMax / fMin, static_cast<double>(index) / kLastPoint);
  }
  // The correction grid: entry i is the calibration at fMin (fMax/fMin)^(i/999),
  // so that entry 999 lies exactly on fMax; entries 1000 and 1001 repeat it.
  // Point k thus takes the calibration of a frequency up to a thousandth of the
  // span above its own. Every corrected curve and file was made on this grid,
  // so it stays, unlike the points' grid, at 999 steps.
  static constexpr int32_t kCorrectionSteps = 999;
  static double CorrectionFrequency(double fMin, double fMax, int32_t index) {
    return fMin * std::pow(fMax / fMin, static_cast<double>(index) / kCorrectionSteps);
  }
  // The calibration points sampled on the correction grid into out
  // (kCorrectionSize entries).
  static void SampleCorrection(const CCalibrationPoints& points, double fMin, double fMax, double* out);

  // Called on the producer thread; must queue their work and return at once.
  using Notify = void (*)(void* context);

  ResponseCurve();

  // pointAdded: after each stored point (repaint request). curveFull: the first
  // refused point after a reset (freeze the recording length, then post the
  // measurement-complete notification).
  void SetNotifications(void* context, Notify pointAdded, Notify curveFull);

  // Producer thread: appends one measured level (one double, then the count).
  void AddPoint(double levelDb);
  void ResetCurve();
  // Whether any point shows above the bottom of the graph.
  bool HasData() const;
  // Smooths the levels as shown (corrected while the correction is on).
  void Smooth();

  // The microphone's correction over [fMin, fMax] from its calibration points,
  // which the curve keeps. The user-interface thread sets it; the producer
  // never reads it.
  void SetCalibration(const CCalibrationPoints& points, double fMin, double fMax);
  const CCalibrationPoints& CalibrationPoints() const { return m_calibrationPoints; }
  double Correction(int32_t index) const { return m_correction[index]; }
  // Whether the levels read are corrected; the calibration choice keeps it in
  // step (applied, with a microphone selected).
  void SetCorrectionActive(bool on) { m_correctionActive.store(on); }
  bool CorrectionActive() const { return m_correctionActive.load(); }

  int32_t PointCount() const { return m_pointCount.load(std::memory_order_acquire); }
  // A point as measured; kEmptyPoint past the count.
  double RawPoint(int32_t index) const { return m_points[index].load(std::memory_order_relaxed); }
  // A point as shown: the measured level less the correction while it is on.
  // The one place where the correction is applied.
  double Level(int32_t index) const;
  // Every entry as Level gives it, read in one pass (one count, one switch).
  void ShownLevels(double (&out)[kCurveSize]) const;
  // The smoothed level of a point, from the last Smooth().
  double SmoothedLevel(int32_t index) const { return m_smoothed[index]; }
  double KernelWeight(int32_t tap) const { return m_kernel[tap]; }

  // Set by the first refused point after a reset (the curve is full); the one
  // who starts the next measurement clears it.
  bool MeasurementEnded() const { return m_measurementEnded.load() != 0; }
  void ClearMeasurementEnded() { m_measurementEnded.store(0); }

 private:
  // Written by the producer (one double, then the count), read while it grows.
  std::atomic<int32_t> m_pointCount{0};
  std::atomic<double> m_points[kCurveSize];
  std::atomic<int32_t> m_measurementEnded{0};
  std::atomic<bool> m_correctionActive{false};
  double m_smoothed[kCurveSize] = {};
  double m_kernel[kKernelSize] = {};
  double m_correction[kCorrectionSize] = {};
  CCalibrationPoints m_calibrationPoints;
  void* m_notifyContext = nullptr;
  Notify m_pointAdded = nullptr;
  Notify m_curveFull = nullptr;

  double Shown(int32_t index, int32_t count, bool corrected) const {
    const double measured = RawPoint(index);
    return corrected && index < count ? measured - m_correction[index] : measured;
  }
};
