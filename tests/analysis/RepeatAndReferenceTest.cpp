// Two-channel recordings with an electrical reference and recordings of
// repeated sweeps, made from the played signal with known delays and noise.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "analysis/CResponseAverage.h"
#include "analysis/CResponseBuilder.h"
#include "analysis/CSweepDeconvolver.h"
#include "analysis/CSweepSeries.h"
#include "tests/analysis/SweepRecordings.h"

namespace {

using namespace sweep_test;

constexpr double kGain = 0.25;

std::vector<double> PlayedRepeated(int32_t repeat) { return sweep_test::PlayedRepeated(repeat, kGain); }

// x placed `at` samples into a recording of `length`, with Gaussian noise of `noise` LSB.
std::vector<int16_t> Place(const std::vector<double>& x, int32_t at, size_t length, double noise, uint32_t seed) {
  std::mt19937 random(seed);
  std::normal_distribution<double> gauss(0.0, noise);
  std::vector<int16_t> out(length, 0);
  for (size_t i = 0; i < length; ++i) {
    const int64_t from = static_cast<int64_t>(i) - at;
    double v = from >= 0 && from < static_cast<int64_t>(x.size()) ? x[static_cast<size_t>(from)] : 0.0;
    if (noise > 0.0) v += gauss(random);
    out[i] = static_cast<int16_t>(std::clamp(std::round(v), -32768.0, 32767.0));
  }
  return out;
}

struct CStereo {
  std::vector<int16_t> m_microphone, m_electrical;
};

// The sound (the loudspeaker's, or the signal itself) `delay` samples after
// the electrical signal, both channels `latency` samples late, cut where the
// program's recording would stop.
CStereo Stereo(int32_t delay, int32_t latency, bool loudspeaker = true) {
  const std::vector<double> played = Scaled(Played(20, 20000), kGain);
  const std::vector<double> sound = Through(loudspeaker ? Loudspeaker() : std::vector<CBiquad>{}, kGain);
  const size_t length = static_cast<size_t>(latency) + played.size() - kCutBeforeEnd;
  return {Place(sound, latency + delay, length, 0.0, 1), Place(played, latency, length, 0.0, 2)};
}

CSweepSeriesResult Series(const CStereo& s, int32_t repeat = 1) {
  CSweepSeriesResult series;
  EXPECT_TRUE(CSweepSeries::Deconvolve(s.m_microphone.data(), s.m_electrical.data(),
                                       static_cast<int32_t>(s.m_microphone.size()), 20, 20000, repeat, series))
      << CAnalysisError::Text(series.m_error);
  return series;
}

TEST(TimingReference, TheDelayFromTheElectricalSignalWhateverTheLatency) {
  struct CCase {
    int32_t m_delay, m_latency;
  };
  for (const CCase c : {CCase{137, 1000}, CCase{137, 7919}, CCase{0, 3000}, CCase{2000, 500}}) {
    const CSweepSeriesResult series = Series(Stereo(c.m_delay, c.m_latency, false));
    ASSERT_EQ(series.m_sweeps.size(), 1u);
    const CDeconvolution& d = series.m_sweeps.front();
    EXPECT_NEAR(d.m_referenceDelay, c.m_delay, 0.1) << c.m_delay << " at latency " << c.m_latency;
    EXPECT_EQ(d.m_delay, c.m_delay);
    EXPECT_EQ(series.m_alignment, EAlignment::Reference);
  }
}

TEST(TimingReference, TwoMeasurementsOfOneSetUpKeepTheirPhase) {
  CResponseOptions options;
  std::vector<CResponse> responses;
  for (const int32_t latency : {1200, 9000}) {
    CResponse r;
    CResponseBuilder::Build(Series(Stereo(300, latency)).m_sweeps.front(), options, r);
    responses.push_back(r);
  }
  ASSERT_EQ(responses[0].m_frequency, responses[1].m_frequency);
  EXPECT_EQ(responses[0].m_delay, responses[1].m_delay);
  for (size_t i = 0; i < responses[0].m_frequency.size(); ++i) {
    const double f = responses[0].m_frequency[i];
    if (f < 100 || f > 10000) continue;
    ASSERT_NEAR(responses[0].m_phaseDeg[i], responses[1].m_phaseDeg[i], 1.0) << f;
    // And the microphone's response is the loudspeaker's.
    ASSERT_NEAR(responses[0].m_levelDb[i], 20 * std::log10(std::abs(ResponseOf(Loudspeaker(), f))), 0.05) << f;
  }
}

// The sweeps of one recording deconvolved alone and averaged as vectors:
// the noise of four falls by 10 log10 4 = 6 dB.
TEST(RepeatedSweeps, AveragingFourSweepsLowersTheNoiseFloorBySixDecibels) {
  const std::vector<double> played = PlayedRepeated(4);
  const std::vector<int16_t> rec = Place(played, 1500, played.size() + 4000, 400.0, 7);
  struct CCase {
    int32_t m_repeat;  // as told, or 0: counted
  };
  for (const CCase c : {CCase{4}, CCase{0}}) {
    CSweepSeriesResult series;
    ASSERT_TRUE(
        CSweepSeries::Deconvolve(rec.data(), nullptr, static_cast<int32_t>(rec.size()), 20, 20000, c.m_repeat, series))
        << CAnalysisError::Text(series.m_error);
    ASSERT_EQ(series.m_sweeps.size(), 4u);
    EXPECT_EQ(series.m_alignment, EAlignment::FirstSweep);
    CDeconvolution average;
    CSweepSeries::Combine(series, average);
    EXPECT_NEAR(CResponseAverage::NoiseFloorDropDb(series.m_sweeps, average), 10 * std::log10(4.0), 1.0);
    CResponse response;
    CResponseBuilder::Build(average, CResponseOptions{}, response);
    for (size_t i = 0; i < response.m_frequency.size(); i += 16)
      ASSERT_NEAR(response.m_levelDb[i], 20 * std::log10(kGain), 0.1) << response.m_frequency[i];
  }
  // Without the alignment the sweeps' levels average in power: no lower noise.
  CSweepSeriesResult series;
  ASSERT_TRUE(CSweepSeries::Deconvolve(rec.data(), nullptr, static_cast<int32_t>(rec.size()), 20, 20000, 4, series));
  std::vector<CResponse> each(series.m_sweeps.size());
  for (size_t k = 0; k < each.size(); ++k)
    CResponseBuilder::Build(series.m_sweeps[k], CResponseOptions{}, each[k]);
  CResponse power;
  ASSERT_TRUE(CResponseAverage::Power(each, power));
  EXPECT_NEAR(power.m_levelDb[100], 20 * std::log10(kGain), 0.1);
}

// One sweep without a reference stays the plain deconvolution, bit for bit.
TEST(RepeatedSweeps, OneMonoSweepIsThePlainDeconvolution) {
  const std::vector<int16_t> rec = Record(Through(Loudspeaker(), kGain), 20);
  CDeconvolution plain;
  ASSERT_EQ(CSweepDeconvolver::Run(rec.data(), static_cast<int32_t>(rec.size()), 20, 20000, plain),
            EAnalysisError::None);
  for (const int32_t repeat : {0, 1}) {
    CSweepSeriesResult series;
    ASSERT_TRUE(
        CSweepSeries::Deconvolve(rec.data(), nullptr, static_cast<int32_t>(rec.size()), 20, 20000, repeat, series));
    ASSERT_EQ(series.m_sweeps.size(), 1u);
    CDeconvolution combined;
    CSweepSeries::Combine(series, combined);
    EXPECT_EQ(combined.m_delay, plain.m_delay);
    EXPECT_EQ(combined.m_linear.m_samples, plain.m_linear.m_samples);
    EXPECT_TRUE(std::isnan(combined.m_referenceDelay));
  }
}

}  // namespace
