// The precise analysis against recordings with an exactly known response.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>

#include "analysis/CResponseBuilder.h"
#include "analysis/CSweepDeconvolver.h"
#include "common/CalibrationText.h"
#include "tests/analysis/SweepRecordings.h"
#include "tests/common/TempDir.h"

namespace {

using namespace sweep_test;

// Every expected response below is multiplied by this same factor, so a change here moves the
// level reference of AgainstTheFilters and of the loopback cases together.
constexpr double kGain = 0.25;  // keeps the +6 dB peak clear of full scale

// Removes the nearest whole turn so a phase difference lands in about -180..180: 370 gives 370 -
// 360 * round(1.03) = 10, and -190 gives -190 - 360 * round(-0.53) = 170.
double WrapDegrees(double d) { return d - 360.0 * std::round(d / 360.0); }

// One deconvolution of the loudspeaker recording, shared by the cases that read it.
const CDeconvolution& Loudspeaker20k() {
  // A function-local static: the lambda runs once, on the first call, and every later test reuses
  // the result, so the filtering and deconvolution are paid for once per test binary. A failure of
  // the EXPECT_EQ inside is reported against whichever test called first.
  static const CDeconvolution d = [] {
    // The played signal at a quarter of its scale passes through the three loudspeaker filters in
    // turn, and Record then places it and cuts it short as a saved measurement would be.
    std::vector<double> x = Scaled(Played(20, 20000), kGain);
    for (const CBiquad& b : Loudspeaker())
      b.Run(x);
    const std::vector<int16_t> rec = Record(x, 20);
    CDeconvolution out;
    // The 20 and 20000 given here must match both the range Played built and the fMin that Record
    // cut for.
    EXPECT_EQ(CSweepDeconvolver::Run(rec.data(), static_cast<int32_t>(rec.size()), 20, 20000, out),
              EAnalysisError::None);
    return out;
  }();
  return d;
}

// Largest absolute level and phase errors found, and how many points fell in the checked band, so
// a response with too few points cannot pass on its errors alone.
struct CWorst {
  double m_db = 0.0;
  double m_deg = 0.0;
  int m_checked = 0;
};

// A response against the loudspeaker's filters from 25 Hz to 18 kHz, its delay
// past `start` (where the sweep part lies in the recording) being the filters' own.
CWorst AgainstTheFilters(const CResponse& r, int64_t start) {
  const std::vector<CBiquad> filters = Loudspeaker();
  const int64_t extra = r.m_delay - start;  // the filters' own peak lag
  CWorst worst;
  for (size_t i = 0; i < r.m_frequency.size(); ++i) {
    const double f = r.m_frequency[i];
    // The sweep's edges, 20 to 25 Hz and 18 to 20 kHz, are left out of this check.
    if (f < 25.0 || f > 18000.0) continue;
    const std::complex<double> h = kGain * ResponseOf(filters, f);
    // Level error in dB, 0 when exact: near 1 kHz the expected gain is about 0.25 * 2 from kGain
    // and the +6 dB peak, so about -6 dB is expected there.
    const double db = r.m_levelDb[i] - 20 * std::log10(std::abs(h));
    // The response's phase is referred to r.m_delay, which includes the filters' own lag, so that
    // lag is added back as a linear phase: extra = 10 samples at 1 kHz adds 2 * pi * 1000 * 10 /
    // 48000 = 1.31 rad, about 75 degrees.
    const double deg = WrapDegrees(r.m_phaseDeg[i] - (std::arg(h) + 2 * kPi * f / kRate * extra) * 180 / kPi);
    worst.m_db = std::max(worst.m_db, std::abs(db));
    worst.m_deg = std::max(worst.m_deg, std::abs(deg));
    // Each point must be within 0.05 dB and 1 degree; streaming the frequency names the failing
    // point in the message.
    EXPECT_NEAR(db, 0.0, 0.05) << f << " Hz";
    EXPECT_NEAR(deg, 0.0, 1.0) << f << " Hz";
    ++worst.m_checked;
  }
  return worst;
}

TEST(SweepAnalysis, LevelAndPhaseFollowTheFilters) {
  const CDeconvolution& d = Loudspeaker20k();
  // The top of the usable range must pass 19 kHz although Record cut the recording short of the
  // sweep's end.
  EXPECT_GT(d.m_fTop, 19000.0);
  CResponse r;
  CResponseBuilder::Build(d, CResponseOptions{}, r);
  ASSERT_GT(r.m_frequency.size(), 400u);
  // The sweep part begins kSweepPart samples into the signal, which Record placed kPlacement
  // samples into the recording; their sum is the start that AgainstTheFilters takes from the
  // delay.
  const CWorst worst = AgainstTheFilters(r, kPlacement + kSweepPart);
  EXPECT_GT(worst.m_checked, 450);
  std::printf("worst level %.4f dB, worst phase %.4f deg over %d points\n", worst.m_db, worst.m_deg, worst.m_checked);
}

// The transform covers the sweep, not the whole recording: a sweep that starts
// late, or a recording that runs on long after the signal, changes nothing.
TEST(SweepAnalysis, WhereTheSweepLiesChangesNothing) {
  std::vector<double> x = Scaled(Played(20, 20000), kGain);
  for (const CBiquad& b : Loudspeaker())
    b.Run(x);
  // A fixed seed makes the ±2 hiss identical on every run; the integer distribution includes both
  // -2 and 2.
  std::mt19937 random(3);
  std::uniform_int_distribution<int> hiss(-2, 2);
  struct CCase {
    const char* m_name;
    int32_t m_lead;  // samples before the signal
    int32_t m_tail;  // samples of hiss after it
  };
  // Leads of 5 and 3 seconds and tails of 8 and 4 seconds at 48000 samples a second; the long-tail
  // case keeps the usual kPlacement lead, so only its tail differs from the shared recording.
  const CCase cases[] = {
      {"late start", 5 * 48000, 0}, {"long tail", kPlacement, 8 * 48000}, {"both", 3 * 48000, 4 * 48000}};
  for (const CCase& c : cases) {
    // Unlike Record, the whole filtered signal is kept, so nothing is cut before the sweep's end,
    // and the cast to int16 has no clamp.
    std::vector<int16_t> rec(static_cast<size_t>(c.m_lead), 0);
    for (const double v : x)
      rec.push_back(static_cast<int16_t>(std::round(v)));
    for (int32_t i = 0; i < c.m_tail; ++i)
      rec.push_back(static_cast<int16_t>(hiss(random)));
    CDeconvolution d;
    ASSERT_EQ(CSweepDeconvolver::Run(rec.data(), static_cast<int32_t>(rec.size()), 20, 20000, d), EAnalysisError::None)
        << c.m_name;
    // The delay found must move by exactly the lead: each recording's delay minus its lead must
    // equal the shared recording's delay minus kPlacement.
    EXPECT_EQ(d.m_delay - c.m_lead, Loudspeaker20k().m_delay - kPlacement) << c.m_name;
    CResponse r;
    CResponseBuilder::Build(d, CResponseOptions{}, r);
    // The signal begins at sample m_lead here, so the sweep part starts m_lead + kSweepPart into
    // the recording.
    const CWorst worst = AgainstTheFilters(r, c.m_lead + kSweepPart);
    EXPECT_GT(worst.m_checked, 450) << c.m_name;
    std::printf("%s: worst level %.4f dB, worst phase %.4f deg\n", c.m_name, worst.m_db, worst.m_deg);
  }
}

// The same recording is deconvolved a second time, and the delay and the linear impulse samples
// must match the shared result exactly, with no tolerance.
TEST(SweepAnalysis, DeconvolutionIsRepeatable) {
  std::vector<double> x = Scaled(Played(20, 20000), kGain);
  for (const CBiquad& b : Loudspeaker())
    b.Run(x);
  const std::vector<int16_t> rec = Record(x, 20);
  CDeconvolution again;
  ASSERT_EQ(CSweepDeconvolver::Run(rec.data(), static_cast<int32_t>(rec.size()), 20, 20000, again),
            EAnalysisError::None);
  EXPECT_EQ(again.m_delay, Loudspeaker20k().m_delay);
  EXPECT_EQ(again.m_linear.m_samples, Loudspeaker20k().m_linear.m_samples);
}

TEST(SweepAnalysis, GateRemovesAReflection) {
  std::vector<double> x = Scaled(Played(20, 20000), kGain);
  const std::vector<CBiquad> filters = Loudspeaker();
  for (const CBiquad& b : filters)
    b.Run(x);
  // 0.005 s at 48000 Hz is 240 samples; the echo gain is 10^(-6/20), about 0.501.
  const int32_t delay = static_cast<int32_t>(0.005 * kRate);
  const double echo = std::pow(10.0, -6.0 / 20);
  std::vector<double> y = x;
  // From sample 240 on, each sample gets a half-level copy of the one 240 earlier: a single
  // reflection, which makes a comb with peaks every 1 / 5 ms = 200 Hz.
  for (size_t i = static_cast<size_t>(delay); i < y.size(); ++i)
    y[i] += echo * x[i - static_cast<size_t>(delay)];
  const std::vector<int16_t> rec = Record(y, 20);
  CDeconvolution d;
  ASSERT_EQ(CSweepDeconvolver::Run(rec.data(), static_cast<int32_t>(rec.size()), 20, 20000, d), EAnalysisError::None);

  CResponse ungated, gated;
  CResponseBuilder::Build(d, CResponseOptions{}, ungated);
  CResponseOptions options;
  // A 4 ms gate keeps the direct impulse and drops the reflection arriving at 5 ms.
  options.m_gateMs = 4.0;
  CResponseBuilder::Build(d, options, gated);
  // The response is expected to count as reliable from 1 / 4 ms = 250 Hz, since a 4 ms window
  // cannot resolve lower frequencies.
  EXPECT_DOUBLE_EQ(gated.m_reliableFromHz, 250.0);
  double combLow = 0.0, combHigh = 0.0, worstGated = 0.0;
  for (size_t i = 0; i < gated.m_frequency.size(); ++i) {
    const double f = gated.m_frequency[i];
    // 1 to 18 kHz lies well above the gated response's 250 Hz reliable limit.
    if (f < 1000.0 || f > 18000.0) continue;
    const double alone = 20 * std::log10(kGain * std::abs(ResponseOf(filters, f)));
    combLow = std::min(combLow, ungated.m_levelDb[i] - alone);
    combHigh = std::max(combHigh, ungated.m_levelDb[i] - alone);
    worstGated = std::max(worstGated, std::abs(gated.m_levelDb[i] - alone));
  }
  // 1 + 0.5 exp(-jwT): between -6 dB and +3.5 dB.
  EXPECT_LT(combLow, -4.0);
  // The bounds sit inside the comb's extremes, so the sampled frequencies need not fall exactly on
  // a notch or a peak.
  EXPECT_GT(combHigh, 2.5);
  EXPECT_LT(worstGated, 0.5);
  std::printf("ungated comb %.2f..%.2f dB, gated worst %.3f dB (1-18 kHz)\n", combLow, combHigh, worstGated);
}

TEST(SweepAnalysis, HarmonicsOfAKnownNonlinearity) {
  // u is the played sample scaled by kA = 0.5 against 32767; dividing the polynomial's output by
  // 1.2 scales every harmonic alike, which leaves the dBc values unchanged and keeps the peak,
  // 0.5375 / 1.2, below full scale.
  constexpr double kA = 0.5, a = 0.1, b = 0.1;
  std::vector<double> x = Played(20, 20000);
  for (double& v : x) {
    const double u = kA * v / 32767.0;
    v = (u + a * u * u + b * u * u * u) * 32767.0 / 1.2;
  }
  const std::vector<int16_t> rec = Record(x, 20);
  CDeconvolution d;
  ASSERT_EQ(CSweepDeconvolver::Run(rec.data(), static_cast<int32_t>(rec.size()), 20, 20000, d), EAnalysisError::None);
  CResponseOptions options;
  options.m_distortion = true;
  CResponse r;
  CResponseBuilder::Build(d, options, r);
  // For u = kA cos: the cubic term adds 0.75 * b * kA^3 at the fundamental, u^2 puts a * kA^2 / 2
  // at 2f, and u^3 puts b * kA^3 / 4 at 3f. Worked through, fundamental = 0.509, h2 = 20
  // log10(0.0125 / 0.509) ≈ -32.2 dBc, h3 = 20 log10(0.003125 / 0.509) ≈ -44.2 dBc.
  const double fundamental = kA * (1 + 0.75 * b * kA * kA);
  const double h2 = 20 * std::log10(a * kA * kA / 2 / fundamental);
  const double h3 = 20 * std::log10(b * kA * kA * kA / 4 / fundamental);
  double worst2 = 0.0, worst3 = 0.0;
  int checked = 0;
  for (const CDistortionPoint& p : r.m_distortion) {
    // Up to 4 kHz, so the third harmonic, at up to 12 kHz, stays inside the 20 kHz sweep.
    if (p.m_frequency < 100.0 || p.m_frequency > 4000.0) continue;
    worst2 = std::max(worst2, std::abs(p.m_harmonicDbc[0] - h2));
    worst3 = std::max(worst3, std::abs(p.m_harmonicDbc[1] - h3));
    EXPECT_NEAR(p.m_harmonicDbc[0], h2, 0.5) << p.m_frequency;
    EXPECT_NEAR(p.m_harmonicDbc[1], h3, 0.5) << p.m_frequency;
    EXPECT_LT(p.m_harmonicDbc[2], h3 - 30) << p.m_frequency;  // no 4th in this curve
    ++checked;
  }
  EXPECT_GT(checked, 200);
  std::printf("h2 %.2f dBc worst %.3f dB, h3 %.2f dBc worst %.3f dB\n", h2, worst2, h3, worst3);
}

TEST(SweepAnalysis, BadRecordingsGiveNoResponse) {
  const std::vector<double> played = Scaled(Played(20, 20000), kGain);
  std::mt19937 random(7);
  // Gaussian noise with a standard deviation of 3000, alone in the recording with no sweep.
  std::normal_distribution<double> noise(0.0, 3000.0);
  std::vector<double> noisy(played.size());
  for (double& v : noisy)
    v = noise(random);
  // A proper sweep of 100 Hz to 10 kHz, recorded as its own range would be, but analysed as 20 Hz
  // to 20 kHz below.
  const std::vector<double> other = Scaled(Played(100, 10000), kGain);
  struct CCase {
    const char* m_name;
    std::vector<int16_t> m_recording;
    EAnalysisError m_expected;
  };
  // Clipped: a factor of 8 on top of kGain puts the sweep at twice full scale, which Record
  // clamps. Truncated and cut short end 200000 and 600000 samples, about 4.2 and 12.5 s, before
  // the sweep's end. One second: the 48000 samples from kSweepPart on, with no silence before
  // them.
  const CCase cases[] = {
      {"silence", std::vector<int16_t>(1040000, 0), EAnalysisError::Silent},
      {"noise", Record(noisy, 20), EAnalysisError::NoSweep},
      {"another range", Record(other, 100), EAnalysisError::NoSweep},
      {"clipped", Record(Scaled(played, 8.0), 20), EAnalysisError::Clipped},
      {"truncated", Record(played, 20, 200000), EAnalysisError::Truncated},
      {"cut short", Record(played, 20, 600000), EAnalysisError::Truncated},
      {"one second", std::vector<int16_t>(played.begin() + 72000, played.begin() + 120000), EAnalysisError::TooShort},
  };
  for (const CCase& c : cases) {
    CDeconvolution d;
    EXPECT_EQ(CSweepDeconvolver::Run(c.m_recording.data(), static_cast<int32_t>(c.m_recording.size()), 20, 20000, d),
              c.m_expected)
        << c.m_name << ": " << d.m_peakToNoiseDb << " dB";
  }
}

TEST(SweepAnalysis, SmoothingAndCalibration) {
  const CDeconvolution& d = Loudspeaker20k();
  const TempDir dir;
  // Three points: 0 dB at 100 Hz, +3 at 1 kHz and -3 at 10 kHz.
  const std::string file = dir.Write("calib.txt", "100 0\n1000 3\n10000 -3\n");
  CCalibrationPoints curve;
  ASSERT_EQ(curve.Read(file.c_str()), CCalibrationPoints::EResult::Read);
  CResponse plain, corrected, smoothed;
  CResponseBuilder::Build(d, CResponseOptions{}, plain);
  CResponseOptions options;
  options.m_calibration = &curve;
  CResponseBuilder::Build(d, options, corrected);
  for (size_t i = 0; i < plain.m_frequency.size(); ++i) {
    const double f = plain.m_frequency[i];
    // The correction must be the curve interpolated linearly in log frequency and held flat past
    // its ends: 316 Hz gives 3 * log10(3.16) ≈ 1.5 dB, and 3162 Hz gives 3 - 6 * 0.5 = 0.
    const double expected = f <= 100     ? 0.0
                            : f <= 1000  ? 3 * std::log10(f / 100)
                            : f <= 10000 ? 3 - 6 * std::log10(f / 1000)
                                         : -3;
    // Corrected = plain minus the curve, so their difference is the curve itself; 1e-9 leaves room
    // only for rounding.
    EXPECT_NEAR(plain.m_levelDb[i] - corrected.m_levelDb[i], expected, 1e-9) << f;
  }
  // One octave: the +6 dB peak of Q 2 is averaged down, a flat part is kept.
  options = CResponseOptions{};
  options.m_smoothing = 1;
  CResponseBuilder::Build(d, options, smoothed);
  for (size_t i = 0; i < plain.m_frequency.size(); ++i) {
    // Within 10 Hz of the peak the smoothed level must fall more than 1 dB below the plain one.
    if (std::abs(plain.m_frequency[i] - 1000) < 10) {
      EXPECT_LT(smoothed.m_levelDb[i], plain.m_levelDb[i] - 1.0);
    }
    // 300 Hz lies between the 80 Hz high pass and the peak's skirt, where one octave of averaging
    // should move the level less than 0.5 dB.
    if (std::abs(plain.m_frequency[i] - 300) < 5) {
      EXPECT_NEAR(smoothed.m_levelDb[i], plain.m_levelDb[i], 0.5);
    }
  }
}

// The measurement signal itself as the recording (an electrical loopback) and
// the same through filters that are flat at the band's low edge: the response
// must be exact from the range's start to where the recorded sweep ends.
TEST(SweepAnalysis, LoopbackIsFlatToTheBandEdges) {
  struct CCase {
    const char* m_name;
    std::vector<CBiquad> m_filters;
    double m_fMin, m_fMax;
  };
  // An empty filter list makes ResponseOf return 1, so the expected response is kGain alone with
  // zero phase. The two loopbacks differ in range, so Record's cut and the sweep's length change
  // with fMin.
  const CCase cases[] = {
      {"loopback 20 Hz", {}, 20, 20000},
      {"loopback 100 Hz", {}, 100, 10000},
      {"peak 1 kHz", {CBiquad::Peaking(1000, 2, 6)}, 20, 20000},
      {"low pass 8 kHz", {CBiquad::LowPass(8000, std::sqrt(0.5))}, 20, 20000},
  };
  for (const CCase& c : cases) {
    std::vector<double> x = Scaled(Played(c.m_fMin, c.m_fMax), kGain);
    for (const CBiquad& b : c.m_filters)
      b.Run(x);
    const std::vector<int16_t> rec = Record(x, c.m_fMin);
    CDeconvolution d;
    ASSERT_EQ(CSweepDeconvolver::Run(rec.data(), static_cast<int32_t>(rec.size()), c.m_fMin, c.m_fMax, d),
              EAnalysisError::None)
        << c.m_name;
    CResponse r;
    CResponseBuilder::Build(d, CResponseOptions{}, r);
    // Unlike AgainstTheFilters, every point from the first to the last frequency is compared, and
    // the limits, 0.01 dB and 0.1 degree, are tighter.
    const int64_t extra = r.m_delay - (kPlacement + kSweepPart);
    double worstDb = 0.0, worstDeg = 0.0;
    for (size_t i = 0; i < r.m_frequency.size(); ++i) {
      const double f = r.m_frequency[i];
      const std::complex<double> h = kGain * ResponseOf(c.m_filters, f);
      const double db = r.m_levelDb[i] - 20 * std::log10(std::abs(h));
      const double deg = WrapDegrees(r.m_phaseDeg[i] - (std::arg(h) + 2 * kPi * f / kRate * extra) * 180 / kPi);
      worstDb = std::max(worstDb, std::abs(db));
      worstDeg = std::max(worstDeg, std::abs(deg));
    }
    std::printf("%s: %g..%g Hz, worst %.4f dB, %.4f deg\n", c.m_name, r.m_frequency.front(), r.m_frequency.back(),
                worstDb, worstDeg);
    EXPECT_LT(worstDb, 0.01) << c.m_name;
    EXPECT_LT(worstDeg, 0.1) << c.m_name;
  }
}

}  // namespace
