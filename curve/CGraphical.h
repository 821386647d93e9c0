#pragma once
// The response curve: up to 1001 points appended by the audio engine's
// producer thread, read by the drawing on the user-interface thread, the
// per-point calibration correction, the last calibration file's points, and the
// smoothed copy of the curve. Plain C++: the engine, the drawing and the
// calibration all use it; what the graph shows and which microphone the user
// chose are kept by their owners.

#include <atomic>
#include <cmath>
#include <cstdint>

#include "common/SmoothingKernel.h"

class CGraphical {
 public:
  static constexpr int32_t kCurveSize = 1020;  // entries of the curve arrays
  static constexpr int32_t kMaxPoints = 1001;  // points 0..1000
  // The nominal frequency of point `index` of a sweep from fMin to fMax.
  static double PointFrequency(double fMin, double fMax, int32_t index) {
    return fMin * std::pow(fMax / fMin, static_cast<double>(index) / (kMaxPoints - 1));
  }
  static constexpr int32_t kCorrectionSize = 1002;
  static constexpr int32_t kCalibFileSize = 2000;
  static constexpr int32_t kKernelSize = smoothing::kTaps;
  static constexpr double kEmptyPoint = -200.0;  // marks an empty entry
  static constexpr double kBottomDb = -90.0;     // bottom of the graph

  // Called on the producer thread; must queue their work and return at once.
  using Notify = void (*)(void* context);

  CGraphical();

  // pointAdded: after each stored point (repaint request). curveFull: the first
  // refused point after a reset (freeze the recording length, then post the
  // measurement-complete notification).
  void SetNotifications(void* context, Notify pointAdded, Notify curveFull);

  void AddPoint(double levelDb);
  void ResetCurve();
  bool HasData();
  void Smooth();
  // Adds sign * the calibration correction to every stored point: -1 applies
  // the correction to a curve measured without it, +1 takes it off again.
  void ShiftByCorrection(double sign);

  // Whether AddPoint subtracts the correction; the calibration choice keeps it
  // in step (applied, with a microphone selected).
  void SetCorrectionActive(bool on) { m_correctionActive.store(on); }
  bool CorrectionActive() const { return m_correctionActive.load(); }

  double RawPoint(int32_t index) const { return m_rawCurve[index].load(std::memory_order_relaxed); }
  int32_t PointCount() const { return m_pointCount.load(std::memory_order_acquire); }

  // Written by the producer (one double, then the count), read while it grows.
  std::atomic<int32_t> m_pointCount{0};
  std::atomic<double> m_rawCurve[kCurveSize];
  double m_smoothCurve[kCurveSize] = {};
  double m_calibFileLogFreq[kCalibFileSize] = {};
  double m_calibFileLevel[kCalibFileSize] = {};
  double m_smoothKernel[kKernelSize] = {};
  double m_calibCorrection[kCorrectionSize] = {};
  int32_t m_hasData = 0;
  // Set by the first refused point after a reset (the curve is full); the one
  // who starts the next measurement clears it.
  std::atomic<int32_t> m_measurementEnded{0};

 private:
  std::atomic<bool> m_correctionActive{false};
  void* m_notifyContext = nullptr;
  Notify m_pointAdded = nullptr;
  Notify m_curveFull = nullptr;
};
