// The views derived from the impulse response against filters whose delays,
// phases and decays are known exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "analysis/CGroupDelay.h"
#include "analysis/CMinimumPhase.h"
#include "analysis/CResponseBuilder.h"
#include "analysis/CSonogram.h"
#include "analysis/CSweepDeconvolver.h"
#include "analysis/CWaterfall.h"
#include "tests/analysis/SweepRecordings.h"

namespace {

using namespace sweep_test;

constexpr double kGain = 0.25;

// A second-order all-pass: level 1, its group delay peaking at f.
CBiquad AllPass(double f, double q) {
  const double w = 2 * kPi * f / kRate, c = std::cos(w), a = std::sin(w) / (2 * q);
  return CBiquad::Make(1 - a, -2 * c, 1 + a, 1 + a, -2 * c, 1 - a);
}

// -d arg H / d omega in ms, by a central difference of the exact response.
double DelayMs(const std::vector<CBiquad>& filters, double f) {
  const double step = 1e-3 * f;
  const double turn = std::arg(ResponseOf(filters, f + step) / ResponseOf(filters, f - step));
  return -turn / (2 * kPi * 2 * step) * 1000.0;
}

struct CMeasured {
  CDeconvolution m_d;
  CResponse m_response;
  double m_peakLagMs = 0.0;  // the filters' own delay to the impulse response's peak
};

CMeasured Measure(const std::vector<CBiquad>& filters, double gateMs = 0.0) {
  std::vector<double> x = Scaled(Played(20, 20000), kGain);
  for (const CBiquad& b : filters)
    b.Run(x);
  const std::vector<int16_t> rec = Record(x, 20);
  CMeasured m;
  EXPECT_EQ(CSweepDeconvolver::Run(rec.data(), static_cast<int32_t>(rec.size()), 20, 20000, m.m_d),
            EAnalysisError::None);
  CResponseOptions options;
  options.m_gateMs = gateMs;
  CResponseBuilder::Build(m.m_d, options, m.m_response);
  m.m_peakLagMs = (m.m_d.m_delay - kPlacement - kSweepPart) * 1000.0 / kRate;
  return m;
}

TEST(ImpulseViews, GroupDelayAndExcessGroupDelayOfKnownFilters) {
  struct CCase {
    const char* m_name;
    std::vector<CBiquad> m_minimumPhase;  // the part the level tells
    std::vector<CBiquad> m_allPass;       // the excess
  };
  const CCase cases[] = {
      {"loudspeaker", Loudspeaker(), {}},
      {"loudspeaker and all-pass 1 kHz", Loudspeaker(), {AllPass(1000, 0.7)}},
      {"dip 500 Hz and all-pass 3 kHz", {CBiquad::Peaking(500, 2, -8)}, {AllPass(3000, 2)}},
  };
  for (const CCase& c : cases) {
    std::vector<CBiquad> all = c.m_minimumPhase;
    all.insert(all.end(), c.m_allPass.begin(), c.m_allPass.end());
    const CMeasured m = Measure(all);
    const std::vector<double>& f = m.m_response.m_frequency;
    const CGroupDelay delay(m.m_d, f, 0.0);
    const CMinimumPhase phase(m.m_d, m.m_response, delay, CMinimumPhaseOptions{});
    const double top = *std::max_element(m.m_response.m_levelDb.begin(), m.m_response.m_levelDb.end());
    double worstDelay = 0.0, worstExcess = 0.0;
    int checked = 0;
    for (size_t i = 0; i < f.size(); ++i) {
      if (m.m_response.m_levelDb[i] < top - 20.0) continue;
      const double expected = DelayMs(all, f[i]) - m.m_peakLagMs;
      const double excess = DelayMs(c.m_allPass, f[i]) - m.m_peakLagMs;
      worstDelay = std::max(worstDelay, std::abs(delay.DelayMs()[i] - expected));
      worstExcess = std::max(worstExcess, std::abs(phase.ExcessDelayMs()[i] - excess));
      ++checked;
    }
    EXPECT_GT(checked, 300) << c.m_name;
    EXPECT_LT(worstDelay, 0.05) << c.m_name;
    EXPECT_LT(worstExcess, 0.05) << c.m_name;
    std::printf("%s: group delay worst %.4f ms, excess %.4f ms over %d points\n", c.m_name, worstDelay, worstExcess,
                checked);
  }
}

// A minimum-phase system's phase is what its level says; the user's band
// and the extension beyond it hold that from a narrower band too.
TEST(ImpulseViews, MinimumPhaseOfAMinimumPhaseFilter) {
  // No low pass: a digital one's zeros at the top of the band add a delay no level shows.
  const std::vector<CBiquad> filters = {CBiquad::HighPass(80, std::sqrt(0.5)), CBiquad::Peaking(1000, 2, 6)};
  const CMeasured m = Measure(filters);
  const std::vector<double>& f = m.m_response.m_frequency;
  const CGroupDelay delay(m.m_d, f, 0.0);
  struct CCase {
    double m_from, m_to;  // the band given (0: the range)
    double m_checkFrom, m_checkTo;
  };
  const CCase cases[] = {{0, 0, 20, 15000}, {0, 10000, 20, 8000}};
  for (const CCase& c : cases) {
    CMinimumPhaseOptions options;
    options.m_fromHz = c.m_from;
    options.m_toHz = c.m_to;
    const CMinimumPhase phase(m.m_d, m.m_response, delay, options);
    double worst = 0.0;
    for (size_t i = 0; i < f.size(); ++i) {
      if (f[i] < c.m_checkFrom || f[i] > c.m_checkTo) continue;
      const double expected = std::arg(ResponseOf(filters, f[i])) * 180 / kPi;
      const double error = std::remainder(phase.MinimumPhaseDeg()[i] - expected, 360.0);
      worst = std::max(worst, std::abs(error));
    }
    EXPECT_LT(worst, 1.0) << c.m_from << ".." << c.m_to;
    std::printf("band %g..%g Hz: minimum phase worst %.3f deg (%.1f, %.1f dB/octave beyond)\n", phase.FromHz(),
                phase.ToHz(), worst, phase.LowSlopeDb(), phase.HighSlopeDb());
  }
}

// A resonance decays at its own rate in the waterfall and stays in the
// spectrogram's later frames; the flat part falls away at once.
TEST(ImpulseViews, ResonanceDecaysAtItsRate) {
  constexpr double kF = 1000.0, kQ = 10.0;
  const CMeasured m = Measure({CBiquad::Peaking(kF, kQ, 12)});
  std::vector<double> f = {kF, 5000.0};
  CWaterfallOptions options;
  options.m_windowMs = 50.0;  // long beside the resonance's decay
  options.m_stepMs = 0.2;
  const CTimeFrequency waterfall = CWaterfall::Compute(m.m_d, f, options);
  ASSERT_EQ(waterfall.TimesMs().size(), 30u);
  EXPECT_DOUBLE_EQ(waterfall.TimesMs()[1], 0.2);
  // Slice 0 is the response through the window: at 1 kHz the filter's level.
  EXPECT_NEAR(waterfall.LevelDb()[0][0], 20 * std::log10(kGain) + 12.0, 0.3);
  // The pole pair's envelope falls by its radius sqrt(a2) a sample.
  const double perMs = -20 * std::log10(std::sqrt(CBiquad::Peaking(kF, kQ, 12).a2)) * kRate / 1000.0;
  const size_t a = 5, b = 20;  // 1 ms and 4 ms
  const double slope =
      (waterfall.LevelDb()[a][0] - waterfall.LevelDb()[b][0]) / (waterfall.TimesMs()[b] - waterfall.TimesMs()[a]);
  EXPECT_NEAR(slope, perMs, 0.15 * perMs);
  EXPECT_LT(waterfall.LevelDb()[a][1], waterfall.LevelDb()[0][1] - 30.0);
  std::printf("decay at 1 kHz %.3f dB/ms (expected %.3f)\n", slope, perMs);

  const CTimeFrequency spectrogram = CSonogram::Compute(m.m_d, f, 20.0, nullptr);
  ASSERT_EQ(spectrogram.TimesMs().front(), -CSonogram::kBeforeMs);
  const auto at = [&](double ms, size_t column) {
    const auto& t = spectrogram.TimesMs();
    const size_t row = static_cast<size_t>(std::lround((ms - t.front()) / CSonogram::kHopMs));
    return spectrogram.LevelDb()[row][column];
  };
  EXPECT_NEAR(at(4.0, 0) - at(8.0, 0), 4.0 * perMs, 0.15 * 4.0 * perMs);
  EXPECT_LT(at(8.0, 1), at(0.0, 1) - 60.0);
}

}  // namespace
