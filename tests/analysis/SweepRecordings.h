#pragma once
// Recordings the analysis tests make themselves: the played signal through
// known digital filters (RBJ biquads), a reflection, or a memoryless
// nonlinearity, placed and cut as the program saves a measurement.

#include <cmath>
#include <complex>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "audio/MeasurementSignal.h"

namespace sweep_test {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRate = 48000.0;
constexpr int32_t kSweepPart = 72000;    // where the lead-in starts in the signal
constexpr int32_t kPlacement = 1000;     // the signal starts this far into the recording
constexpr int32_t kCutBeforeEnd = 1900;  // the program's recording stops this short of the sweep's end

struct CBiquad {
  double b0, b1, b2, a1, a2;  // normalised, a0 = 1

  static CBiquad Make(double b0, double b1, double b2, double a0, double a1, double a2) {
    return {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
  }
  static CBiquad HighPass(double f, double q) {
    const double w = 2 * kPi * f / kRate, c = std::cos(w), a = std::sin(w) / (2 * q);
    return Make((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + a, -2 * c, 1 - a);
  }
  static CBiquad LowPass(double f, double q) {
    const double w = 2 * kPi * f / kRate, c = std::cos(w), a = std::sin(w) / (2 * q);
    return Make((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + a, -2 * c, 1 - a);
  }
  static CBiquad Peaking(double f, double q, double db) {
    const double w = 2 * kPi * f / kRate, c = std::cos(w), a = std::sin(w) / (2 * q);
    const double g = std::pow(10.0, db / 40);
    return Make(1 + a * g, -2 * c, 1 - a * g, 1 + a / g, -2 * c, 1 - a / g);
  }
  std::complex<double> At(double f) const {
    const std::complex<double> z1 = std::polar(1.0, -2 * kPi * f / kRate);
    return (b0 + b1 * z1 + b2 * z1 * z1) / (1.0 + a1 * z1 + a2 * z1 * z1);
  }
  void Run(std::vector<double>& x) const {
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (double& v : x) {
      const double y = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
      x2 = x1;
      x1 = v;
      y2 = y1;
      y1 = y;
      v = y;
    }
  }
};

// The loudspeaker: high pass 80 Hz, peak +6 dB at 1 kHz Q 2, low pass 8 kHz.
inline std::vector<CBiquad> Loudspeaker() {
  return {CBiquad::HighPass(80, std::sqrt(0.5)), CBiquad::Peaking(1000, 2, 6), CBiquad::LowPass(8000, std::sqrt(0.5))};
}

inline std::complex<double> ResponseOf(const std::vector<CBiquad>& filters, double f) {
  std::complex<double> h = 1.0;
  for (const CBiquad& b : filters)
    h *= b.At(f);
  return h;
}

// The played signal for a range, as doubles.
inline std::vector<double> Played(double fMin, double fMax) {
  auto signal = std::make_unique<MeasurementSignal>();
  const int32_t n = signal->Build(fMin, fMax);
  return std::vector<double>(signal->Samples(), signal->Samples() + n);
}

// The played signal of `repeat` sweeps back to back for 20 Hz to 20 kHz at `gain`.
inline std::vector<double> PlayedRepeated(int32_t repeat, double gain) {
  auto signal = std::make_unique<MeasurementSignal>();
  const int32_t n = signal->Build(20, 20000, repeat);
  std::vector<double> x(signal->Samples(), signal->Samples() + n);
  for (double& v : x)
    v *= gain;
  return x;
}

// Places a processed signal in a recording and cuts it as the program does:
// kPlacement samples of silence first, the end kCutBeforeEnd before the sweep's.
inline std::vector<int16_t> Record(const std::vector<double>& processed, double fMin, int32_t cut = kCutBeforeEnd) {
  const int32_t sweepEnd = kSweepPart + static_cast<int32_t>(std::trunc(kRate / fMin)) + 960001;
  const int32_t length =
      std::min<int32_t>(kPlacement + sweepEnd - cut, kPlacement + static_cast<int32_t>(processed.size()));
  std::vector<int16_t> out(static_cast<size_t>(length), 0);
  for (int32_t i = kPlacement; i < length; ++i) {
    const double v = std::round(processed[static_cast<size_t>(i - kPlacement)]);
    out[static_cast<size_t>(i)] = static_cast<int16_t>(std::max(-32768.0, std::min(32767.0, v)));
  }
  return out;
}

// x as a capture clock running ppm parts per million fast would take it:
// sample n from x's time n / (1 + ppm 1e-6), by a Hann-windowed sinc of
// 48 samples each side (independent of the program's own resampler).
inline std::vector<double> Drifted(const std::vector<double>& x, double ppm) {
  constexpr int kWidth = 48;
  const double step = 1.0 / (1.0 + ppm * 1e-6);
  const size_t length = static_cast<size_t>(static_cast<double>(x.size() - 1) / step);
  std::vector<double> y(length);
  for (size_t n = 0; n < length; ++n) {
    const double t = static_cast<double>(n) * step;
    const double base = std::floor(t), fraction = t - base;
    const double s = std::sin(kPi * fraction);  // sin(pi (t - i)) = (-1)^(i - base) s
    double sum = 0.0;
    for (int k = -kWidth + 1; k <= kWidth; ++k) {
      const double i = base + k;
      if (i < 0 || i >= static_cast<double>(x.size())) continue;
      const double d = t - i;
      const double sinc = std::abs(d) < 1e-12 ? 1.0 : (k % 2 == 0 ? s : -s) / (kPi * d);
      const double w = std::cos(kPi * d / (2 * kWidth));
      sum += x[static_cast<size_t>(i)] * sinc * w * w;
    }
    y[n] = sum;
  }
  return y;
}

inline std::vector<double> Scaled(std::vector<double> x, double gain) {
  for (double& v : x)
    v *= gain;
  return x;
}

// The played signal for 20 Hz to 20 kHz at `gain` through the filters, unrounded.
inline std::vector<double> Through(const std::vector<CBiquad>& filters, double gain) {
  std::vector<double> x = Scaled(Played(20, 20000), gain);
  for (const CBiquad& b : filters)
    b.Run(x);
  return x;
}

}  // namespace sweep_test
