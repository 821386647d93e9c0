/*
 * Simulates a loudspeaker sample by sample. Each Process call scales a 16-bit-scale sample to unit
 * scale, runs it through the high-pass and then the low-pass biquad, applies the gain and adds
 * xorshift noise. It then returns, scaled to 32-bit and clamped, the value it stored
 * kLatencyFrames calls earlier. ResponseDb builds fresh copies of the same two filters and
 * evaluates their transfer functions directly, giving the exact level without running samples.
 * Filter, noise and delay state persist across calls, so each output depends on every earlier
 * call.
 */
#include "audio/sim/CSimLoudspeaker.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double kButterworthQ = 0.70710678118654752;  // 1 / sqrt(2)

// Pre-warped bilinear-transform constant of a corner frequency.
double Warp(double corner) { return std::tan(std::numbers::pi * corner / CSimLoudspeaker::kRate); }

// Bounds the value to ±(2^31−1) so that lround's result fits int32_t; for example, an overdriven
// 1.2 of full scale gives about 2.58e9 and is clamped to 2147483647.
double Clamp(double value) {
  constexpr double kMax = 2147483647.0;
  return value > kMax ? kMax : (value < -kMax ? -kMax : value);
}

}  // namespace

double CSimLoudspeaker::CBiquad::Run(double x) {
  // Transposed direct form II.
  const double y = m_b0 * x + m_z1;
  // m_z1 is updated first because it reads the old m_z2.
  m_z1 = m_b1 * x - m_a1 * y + m_z2;
  m_z2 = m_b2 * x - m_a2 * y;
  return y;
}

std::complex<double> CSimLoudspeaker::CBiquad::At(double frequency) const {
  // This is z^-1 on the unit circle; at 12000 Hz it is e^(-iπ/2) = -i.
  const std::complex<double> z1 = std::polar(1.0, -2.0 * std::numbers::pi * frequency / kRate);
  const std::complex<double> z2 = z1 * z1;
  return (m_b0 + m_b1 * z1 + m_b2 * z2) / (1.0 + m_a1 * z1 + m_a2 * z2);
}

CSimLoudspeaker::CBiquad CSimLoudspeaker::HighPass() {
  const double k = Warp(kHighPassHz);
  const double norm = 1.0 / (1.0 + k / kButterworthQ + k * k);
  // The numerator 1, −2, 1 sums to zero, which puts the zero exactly at DC.
  CBiquad filter{norm, -2.0 * norm, norm, 2.0 * (k * k - 1.0) * norm, (1.0 - k / kButterworthQ + k * k) * norm};
  return filter;
}

CSimLoudspeaker::CBiquad CSimLoudspeaker::LowPass() {
  const double k = Warp(kLowPassHz);
  const double norm = 1.0 / (1.0 + k / kButterworthQ + k * k);
  const double b0 = k * k * norm;
  CBiquad filter{b0, 2.0 * b0, b0, 2.0 * (k * k - 1.0) * norm, (1.0 - k / kButterworthQ + k * k) * norm};
  return filter;
}

CSimLoudspeaker::CSimLoudspeaker()
    : m_highPass(HighPass()),
      m_lowPass(LowPass()),
      m_gain(std::pow(10.0, kGainDb / 20.0)),
      // A uniform distribution on [-a, a] has the RMS a / sqrt(3).
      m_noiseAmplitude(std::pow(10.0, kNoiseDbfs / 20.0) * std::sqrt(3.0)) {}

double CSimLoudspeaker::ResponseDb(double frequency) {
  const double magnitude = std::abs(HighPass().At(frequency)) * std::abs(LowPass().At(frequency));
  // At 1 kHz both filters are close to 0 dB, so the result is close to kGainDb, −6 dB.
  return 20.0 * std::log10(magnitude) + kGainDb;
}

// Uniform in [-1, 1), xorshift32: cheap, repeatable.
double CSimLoudspeaker::Noise() {
  m_noiseState ^= m_noiseState << 13;
  m_noiseState ^= m_noiseState >> 17;
  m_noiseState ^= m_noiseState << 5;
  return static_cast<double>(m_noiseState) / 2147483648.0 - 1.0;
}

int32_t CSimLoudspeaker::Process(double outputSample) {
  const double x = outputSample / kOutputFullScale;
  const double y = m_lowPass.Run(m_highPass.Run(x)) * m_gain + Noise() * m_noiseAmplitude;
  const double delayed = m_delay[m_delayIndex];
  m_delay[m_delayIndex] = y;
  // The ring starts zeroed, so the first 480 calls return 0 and the first input comes out on call
  // 481.
  m_delayIndex = (m_delayIndex + 1) % kLatencyFrames;
  return static_cast<int32_t>(std::lround(Clamp(delayed * kInputFullScale)));
}
