// Recordings that hold our sweep and something else that sounds with it: the
// response of such a recording is wrong although it deconvolves. Made from the
// played signal, with a second copy of it, a sweep of another rate and length,
// noise and a drifting clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "analysis/SweepIntegrity.h"
#include "tests/analysis/SweepRecordings.h"

namespace {

using namespace sweep_test;

constexpr double kGain = 0.25;

// An exponential sweep that is not ours: from f0 to f1 over `seconds`.
std::vector<double> ForeignSweep(double f0, double f1, double seconds, double amplitude) {
  const auto length = static_cast<size_t>(seconds * kRate);
  const double k = std::log(f1 / f0);
  std::vector<double> x(length);
  for (size_t i = 0; i < length; ++i) {
    const double t = static_cast<double>(i) / kRate;
    x[i] = amplitude * std::sin(2 * kPi * f0 * seconds / k * (std::exp(t * k / seconds) - 1.0));
  }
  return x;
}

// `add` mixed into `base` from sample `at` on.
std::vector<double> Mixed(std::vector<double> base, const std::vector<double>& add, size_t at) {
  base.resize(std::max(base.size(), at + add.size()), 0.0);
  for (size_t i = 0; i < add.size(); ++i)
    base[at + i] += add[i];
  return base;
}

std::vector<double> Noisy(std::vector<double> x, double lsb, uint32_t seed) {
  std::mt19937 random(seed);
  std::normal_distribution<double> gauss(0.0, lsb);
  for (double& v : x)
    v += gauss(random);
  return x;
}

// As a measurement records it: from a little before the signal to a second past its end.
std::vector<int16_t> Recorded(const std::vector<double>& sound) {
  std::vector<int16_t> out(kPlacement + sound.size() + static_cast<size_t>(kRate), 0);
  for (size_t i = 0; i < sound.size(); ++i)
    out[kPlacement + i] = static_cast<int16_t>(std::clamp(std::round(sound[i]), -32768.0, 32767.0));
  return out;
}

struct CCase {
  const char* m_name;
  std::vector<double> m_sound;  // what the microphone picked up, from the signal's start
  int32_t m_sweeps;             // the recording's tag
  bool m_extraSweep;
  bool m_foreign;
};

TEST(SweepIntegrity, ASecondOrForeignSweepIsFoundAndOursAloneIsNot) {
  const std::vector<double> one = Through(Loudspeaker(), kGain);
  const std::vector<double> three = PlayedRepeated(3, kGain);
  const std::vector<double> plain = Scaled(Played(20, 20000), kGain);
  const double ours = kGain * 32767.0;  // our sweep's amplitude
  const CCase cases[] = {
      {"one sweep through a loudspeaker", one, 1, false, false},
      {"the same with noise 40 dB below", Noisy(one, ours / 100, 3), 1, false, false},
      {"the same with noise 10 dB below", Noisy(one, ours / 3.2, 4), 1, false, false},
      {"the same on a clock 200 ppm fast", Drifted(one, 200), 1, false, false},
      {"three sweeps tagged three", three, 3, false, false},
      {"three sweeps tagged one", three, 1, true, false},
      {"a second measurement 1 s later", Mixed(plain, plain, 48000), 1, true, true},
      {"a louder second measurement 1 s earlier", Mixed(Scaled(plain, 1.4), plain, 48000), 1, true, true},
      {"a foreign sweep of 12 s", Mixed(plain, ForeignSweep(30, 15000, 12, ours / 2), 80000), 1, false, true},
      {"a foreign sweep of 40 s, 10 dB lower", Mixed(plain, ForeignSweep(20, 20000, 40, ours / 3.2), 0), 1, false,
       true},
      {"a foreign sweep of 40 s, 30 dB lower", Mixed(plain, ForeignSweep(20, 20000, 40, ours / 32), 0), 1, false,
       false},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.m_name);
    const std::vector<int16_t> rec = Recorded(c.m_sound);
    const SweepIntegrityFindings f =
        SweepIntegrity::Examine(rec.data(), static_cast<int32_t>(rec.size()), 20, 20000, c.m_sweeps);
    ASSERT_TRUE(f.m_examined);
    EXPECT_EQ(f.m_extraSweep, c.m_extraSweep);
    EXPECT_EQ(f.m_foreign, c.m_foreign);
    EXPECT_EQ(f.Suspect(), !SweepIntegrity::Describe(f).empty());
  }
}

}  // namespace
