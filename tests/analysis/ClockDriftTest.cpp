// A clock drift between playback and capture, read from recordings resampled
// by a known amount, and the response once the recording is corrected.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "analysis/CClockDrift.h"
#include "analysis/CResponseBuilder.h"
#include "analysis/CSweepDeconvolver.h"
#include "tests/analysis/SweepRecordings.h"

namespace {

using namespace sweep_test;

// Amplitude applied to the played signal before the loudspeaker filters.
constexpr double kGain = 0.25;

// Deconvolves over 20 to 20000 Hz and expects no error; d is filled for the caller, whose m_delay
// feeds EstimatePpm. The response is then built with default options.
CResponse Analyse(const std::vector<int16_t>& rec, CDeconvolution& d) {
  EXPECT_EQ(CSweepDeconvolver::Run(rec.data(), static_cast<int32_t>(rec.size()), 20, 20000, d), EAnalysisError::None);
  CResponse r;
  CResponseBuilder::Build(d, CResponseOptions{}, r);
  return r;
}

TEST(ClockDrift, KnownDriftsAreReadAndCorrected) {
  std::vector<double> x = Scaled(Played(20, 20000), kGain);
  for (const CBiquad& b : Loudspeaker())
    b.Run(x);
  const std::vector<int16_t> plain = Record(x, 20);
  CDeconvolution d0;
  const CResponse reference = Analyse(plain, d0);
  // A recording with no resampling must read under 0.5 ppm of drift.
  EXPECT_LT(std::abs(CClockDrift::EstimatePpm(plain.data(), static_cast<int32_t>(plain.size()), d0.m_delay)), 0.5);

  // Covers both positive and negative drifts; each is read, then corrected by the value read
  // rather than the true one.
  for (const double ppm : {50.0, 200.0, -120.0}) {
    const std::vector<int16_t> rec = Record(Drifted(x, ppm), 20);
    CDeconvolution d;
    const CResponse drifted = Analyse(rec, d);
    const double found = CClockDrift::EstimatePpm(rec.data(), static_cast<int32_t>(rec.size()), d.m_delay);
    // The estimate must land within 5 ppm of the applied drift.
    EXPECT_NEAR(found, ppm, 5.0);
    const std::vector<int16_t> corrected = CClockDrift::Correct(rec.data(), static_cast<int32_t>(rec.size()), found);
    CDeconvolution dc;
    const CResponse r = Analyse(corrected, dc);
    // After correction, the drift read again must be within 1 ppm of zero.
    EXPECT_NEAR(CClockDrift::EstimatePpm(corrected.data(), static_cast<int32_t>(corrected.size()), dc.m_delay), 0.0,
                1.0);
    double worst = 0.0;
    // Takes the largest level difference from the undrifted reference, bin by bin, up to 15 kHz.
    for (size_t i = 0; i < r.m_frequency.size() && r.m_frequency[i] <= 15000.0; ++i)
      worst = std::max(worst, std::abs(r.m_levelDb[i] - reference.m_levelDb[i]));
    EXPECT_LT(worst, 0.1) << ppm;
    // Prints the figures for inspection only; this line asserts nothing.
    std::printf("%+.0f ppm: read %+.2f ppm, corrected response within %.4f dB to 15 kHz\n", ppm, found, worst);
  }
}

// Without the chord (a recording that starts after it) the drift is unknown, not zero.
TEST(ClockDrift, NoChordNoEstimate) {
  const std::vector<int16_t> rec = Record(Scaled(Played(20, 20000), kGain), 20);
  CDeconvolution d;
  Analyse(rec, d);
  // The slice starts 10000 samples before kPlacement + kSweepPart. The delay is shifted by the
  // same amount, so it still points into the slice.
  const int32_t late = kPlacement + kSweepPart - 10000;
  EXPECT_TRUE(std::isnan(
      CClockDrift::EstimatePpm(rec.data() + late, static_cast<int32_t>(rec.size()) - late, d.m_delay - late)));
  std::vector<int16_t> silentChord = rec;
  // Zeroes the samples up to 24000 before that same point and leaves the rest of the recording
  // unchanged.
  std::fill(silentChord.begin(), silentChord.begin() + kPlacement + kSweepPart - 24000, 0);
  EXPECT_TRUE(
      std::isnan(CClockDrift::EstimatePpm(silentChord.data(), static_cast<int32_t>(silentChord.size()), d.m_delay)));
}

}  // namespace
