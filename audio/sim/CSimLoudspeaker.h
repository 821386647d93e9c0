#pragma once
// The virtual loudspeaker between the simulated output and the simulated
// microphone. Its response is exactly computable:
//   a 2nd-order Butterworth high-pass at 50 Hz, then a 2nd-order Butterworth
//   low-pass at 16 kHz (both by the bilinear transform with the corner
//   pre-warped, at 48000 Hz), a gain of -6 dB, 10 ms (480 frames) of latency,
//   and uniform white noise at -70 dBFS (RMS) added after the gain.
// Full scale on the output side is 32768 (16-bit samples), on the input side
// 2^31 (32-bit samples).

#include <complex>
#include <cstdint>

class CSimLoudspeaker {
 public:
  static constexpr double kRate = 48000.0;
  static constexpr double kHighPassHz = 50.0;
  static constexpr double kLowPassHz = 16000.0;
  static constexpr double kGainDb = -6.0;
  static constexpr int32_t kLatencyFrames = 480;
  static constexpr double kNoiseDbfs = -70.0;
  static constexpr double kOutputFullScale = 32768.0;
  static constexpr double kInputFullScale = 2147483648.0;

  CSimLoudspeaker();

  // One output sample (16-bit scale) in, one microphone sample (32-bit scale) out.
  int32_t Process(double outputSample);
  // Level of the response at `frequency` in dB, noise and latency aside.
  static double ResponseDb(double frequency);

 private:
  struct CBiquad {
    double m_b0, m_b1, m_b2, m_a1, m_a2;
    double m_z1 = 0.0, m_z2 = 0.0;
    double Run(double x);
    std::complex<double> At(double frequency) const;
  };
  static CBiquad HighPass();
  static CBiquad LowPass();
  double Noise();

  CBiquad m_highPass;
  CBiquad m_lowPass;
  double m_gain;
  double m_noiseAmplitude;
  uint32_t m_noiseState = 0x12345678u;
  double m_delay[kLatencyFrames] = {};
  int32_t m_delayIndex = 0;
};
