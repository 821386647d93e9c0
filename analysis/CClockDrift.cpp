#include "analysis/CClockDrift.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>

#include "audio/CTestSignal.h"
#include "audio/MeasurementSignal.h"

namespace {

constexpr double kRate = CTestSignal::kRate;
constexpr double kPi = std::numbers::pi;
// The chord starts this long before the sweep part (the silence between them).
constexpr int64_t kChordToSweep = MeasurementSignal::kChordLength + MeasurementSignal::kSilenceLength;
constexpr int32_t kChordEdge = 2000;  // left out at each end: onsets and the room's build-up
constexpr int32_t kHalf = (MeasurementSignal::kChordLength - 2 * kChordEdge) / 2;
constexpr double kMinToneLevel = 10.0;  // a tone's amplitude in LSB below which the chord is not there
// The interpolation kernel: a Kaiser-windowed sinc kTaps samples each side,
// tabled at kPhases fractions of a sample.
constexpr int32_t kTaps = 32;
constexpr int32_t kPhases = 1024;
constexpr double kKaiserBeta = 9.0;
constexpr double kCutoff = 0.97;  // of the band's top: flat to 0.45 of the rate

double ChordHz(int k) { return CTestSignal::kChordSteps[k] * kRate / CTestSignal::kSineTableSize; }

// The Hann-windowed amplitude of a tone of f Hz over samples [from, from +
// kHalf), its phase referred to sample 0 of the recording.
std::complex<double> Tone(const int16_t* samples, int64_t from, double f) {
  std::complex<double> sum = 0.0;
  const double omega = 2.0 * kPi * f / kRate;
  for (int32_t i = 0; i < kHalf; ++i) {
    const double w = 0.5 - 0.5 * std::cos(2.0 * kPi * (i + 0.5) / kHalf);
    sum += w * samples[from + i] * std::polar(1.0, -omega * static_cast<double>(from + i));
  }
  return sum * (4.0 / kHalf);  // a tone of amplitude a gives about a
}

double BesselI0(double x) {
  double sum = 1.0, term = 1.0;
  for (int k = 1; k < 50; ++k) {
    term *= (x / (2.0 * k)) * (x / (2.0 * k));
    sum += term;
  }
  return sum;
}

// kernel[p][t]: the weight of sample floor(x) - kTaps + 1 + t for a position x
// whose fraction is p / kPhases (p = 0 .. kPhases).
std::vector<double> Kernel() {
  std::vector<double> kernel(static_cast<size_t>((kPhases + 1) * 2 * kTaps));
  const double norm = BesselI0(kKaiserBeta);
  for (int32_t p = 0; p <= kPhases; ++p) {
    const double fraction = static_cast<double>(p) / kPhases;
    for (int32_t t = 0; t < 2 * kTaps; ++t) {
      const double d = static_cast<double>(t - kTaps + 1) - fraction;  // from the position
      const double r = d / kTaps;
      const double window = std::abs(r) < 1.0 ? BesselI0(kKaiserBeta * std::sqrt(1.0 - r * r)) / norm : 0.0;
      const double sinc = d == 0.0 ? 1.0 : std::sin(kPi * kCutoff * d) / (kPi * d);
      kernel[static_cast<size_t>(p) * (2 * kTaps) + static_cast<size_t>(t)] = window * (d == 0.0 ? kCutoff : sinc);
    }
  }
  return kernel;
}

}  // namespace

double CClockDrift::EstimatePpm(const int16_t* samples, int32_t count, int64_t sweepPeak) {
  const int64_t first = sweepPeak - kChordToSweep + kChordEdge;
  const int64_t second = first + kHalf;
  if (samples == nullptr || first < 0 || second + kHalf > count) return std::numeric_limits<double>::quiet_NaN();
  // The lowest tone first: its phase is unambiguous up to 1500 ppm; each
  // higher one is unwrapped around the estimate so far and weighs by its
  // frequency squared (its phase grows with it).
  double estimate = 0.0, weights = 0.0, sum = 0.0;
  for (int k = 0; k < 3; ++k) {
    const double f = ChordHz(k);
    const std::complex<double> a = Tone(samples, first, f), b = Tone(samples, second, f);
    if (std::abs(a) < kMinToneLevel || std::abs(b) < kMinToneLevel) return std::numeric_limits<double>::quiet_NaN();
    const double perPpm = -2.0 * kPi * f * kHalf / kRate * 1e-6;  // phase gained a ppm
    const double predicted = perPpm * estimate;
    const double turn = std::arg(b / a);
    const double phase = predicted + std::remainder(turn - predicted, 2.0 * kPi);
    weights += f * f;
    sum += f * f * (phase / perPpm);
    estimate = sum / weights;
  }
  return estimate;
}

std::vector<int16_t> CClockDrift::Correct(const int16_t* samples, int32_t count, double ppm) {
  static const std::vector<double> kernel = Kernel();
  const double scale = 1.0 + ppm * 1e-6;
  const int32_t length = static_cast<int32_t>(std::floor((count - 1) / scale)) + 1;
  std::vector<int16_t> out(static_cast<size_t>(std::max(0, length)));
  for (int32_t n = 0; n < length; ++n) {
    const double x = n * scale;
    const int64_t base = static_cast<int64_t>(std::floor(x));
    const double at = (x - static_cast<double>(base)) * kPhases;
    const int32_t p = std::min(kPhases - 1, static_cast<int32_t>(at));
    const double mix = at - p;
    const double* k0 = &kernel[static_cast<size_t>(p) * (2 * kTaps)];
    const double* k1 = k0 + 2 * kTaps;
    double sum = 0.0;
    for (int32_t t = 0; t < 2 * kTaps; ++t) {
      const int64_t i = base - kTaps + 1 + t;
      if (i < 0 || i >= count) continue;
      sum += samples[i] * (k0[t] + mix * (k1[t] - k0[t]));
    }
    out[static_cast<size_t>(n)] = static_cast<int16_t>(std::clamp(std::round(sum), -32768.0, 32767.0));
  }
  return out;
}
