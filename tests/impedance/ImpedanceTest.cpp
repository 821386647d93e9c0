// The jig on the simulated driver: the measured curve against the model that
// made it, the fitted parameters against the model's, and the bad set-ups.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>

#include "analysis/impedance/ImpedanceFit.h"
#include "analysis/impedance/ImpedanceMeasurement.h"
#include "audio/MeasurementSignal.h"
#include "audio/sim/DriverJig.h"

namespace {

// The sweep runs from 5 Hz to 22 kHz through a 10 Ω reference resistor; the tests below expect the
// curve to start at 10 Hz all the same.
constexpr double kFMin = 5.0;
constexpr double kFMax = 22000.0;
constexpr double kROhm = 10.0;
constexpr double kPi = 3.14159265358979323846;

// m_setup uses the simulator's settings syntax and goes through DriverJig::Parse; m_vented marks
// the one case whose fit must refuse with TwoResonances.
struct DriverCase {
  const char* m_name;
  const char* m_setup;
  bool m_vented;
};

const DriverCase kDrivers[] = {
    {"woofer", "re=5.6,le_mh=0.6,fs=42,qms=3.2,qes=0.45,mass_g=10,mms_g=12,sd_cm2=132", false},
    {"tweeter", "re=4.8,le_mh=0.05,fs=900,qms=2.5,qes=1.2,mass_g=0.3,mms_g=0.4,sd_cm2=7", false},
    {"subwoofer", "re=3.4,le_mh=1.8,fs=25,qms=5.5,qes=0.38,mass_g=50,mms_g=180,sd_cm2=855", false},
    // A coil whose inductance falls with frequency, as real ones do.
    {"lossy_coil", "re=6.1,le_mh=0.25,l2_mh=0.6,r2=9,fs=38,qms=4.1,qes=0.52,mass_g=10,mms_g=15,sd_cm2=130", false},
    // A damped tweeter whose coil's losses lift the real part above its resonance's peak.
    {"damped_tweeter", "re=6,le_mh=0.02,l2_mh=0.3,r2=8,fs=1500,qms=1.2,qes=3.5,mass_g=0.2,mms_g=0.35,sd_cm2=8", false},
    {"vented", "re=5.6,le_mh=0.6,fs=42,qms=3.2,qes=0.45,fb=38,qb=6,alpha=1.2", true},
};

// The sweep is built once, at first use, and shared by every test, since each recording plays the
// same samples.
const MeasurementSignal& Signal() {
  static const std::unique_ptr<MeasurementSignal> signal = [] {
    auto s = std::make_unique<MeasurementSignal>();
    s->Build(kFMin, kFMax);
    return s;
  }();
  return *signal;
}

JigRecording Record(const DriverParameters& driver) {
  return DriverJig::Record(Signal().Samples(), Signal().Length(), driver, kROhm);
}

// The length comes from the output channel; both channels of a jig recording have the same length.
JigChannels Channels(const JigRecording& r) {
  return {r.m_output.data(), r.m_driver.data(), static_cast<int32_t>(r.m_output.size()), kFMin, kFMax};
}

// EXPECT rather than ASSERT, since this helper returns a value; a failed ratio still yields a
// curve, which then fails the caller's checks.
ComplexCurve Measure(const DriverParameters& driver) {
  const JigRecording recording = Record(driver);
  ComplexCurve ratio;
  EAnalysisError detail;
  EXPECT_EQ(ImpedanceMeasurement::Ratio(Channels(recording), EJigLoad::Driver, ratio, detail), EImpedanceError::None);
  return ImpedanceMeasurement::Impedance(ratio, kROhm);
}

class DriverTable : public ::testing::TestWithParam<DriverCase> {};

// Each driver's curve is compared with its own model, then the fit is checked, then Vas and Mms
// are found both from an added mass and from a closed box.
TEST_P(DriverTable, CurveMatchesTheModelAndTheFitItsParameters) {
  DriverJigSetup jig;
  std::string error;
  ASSERT_TRUE(DriverJig::Parse(GetParam().m_setup, jig, error)) << error;
  const ComplexCurve z = Measure(jig.m_driver);
  ASSERT_FALSE(z.m_frequency.empty());
  EXPECT_NEAR(z.m_frequency.front(), 10.0, 1e-9);
  EXPECT_GT(z.m_frequency.back(), 19500.0);
  double worstMagnitude = 0.0, worstPhase = 0.0;
  for (size_t i = 0; i < z.m_frequency.size(); ++i) {
    const std::complex<double> truth = DriverModel::Impedance(jig.m_driver, z.m_frequency[i]);
    // The worst relative magnitude error; the phase error is the argument of the quotient, the
    // difference of the two phases.
    worstMagnitude = std::max(worstMagnitude, std::abs(std::abs(z.m_value[i]) / std::abs(truth) - 1.0));
    worstPhase = std::max(worstPhase, std::abs(std::arg(z.m_value[i] / truth)) * 180.0 / kPi);
  }
  EXPECT_LT(worstMagnitude, 0.01);
  EXPECT_LT(worstPhase, 1.0);

  ThieleSmall ts;
  // NAN means no typed Re, so the fit estimates it as well.
  const EImpedanceError fitted = ImpedanceFit::Fit(z, NAN, ts);
  if (GetParam().m_vented) {
    EXPECT_EQ(fitted, EImpedanceError::TwoResonances);
    return;
  }
  ASSERT_EQ(fitted, EImpedanceError::None);
  const DriverParameters& truth = jig.m_driver;
  EXPECT_NEAR(ts.m_driver.m_fsHz / truth.m_fsHz, 1.0, 0.005);
  EXPECT_NEAR(ts.m_driver.m_reOhm / truth.m_reOhm, 1.0, 0.01);
  EXPECT_NEAR(ts.m_driver.m_qms / truth.m_qms, 1.0, 0.03);
  EXPECT_NEAR(ts.m_driver.m_qes / truth.m_qes, 1.0, 0.03);
  EXPECT_NEAR(ts.m_driver.Qts() / truth.Qts(), 1.0, 0.03);
  EXPECT_LT(ts.m_residualPercent, 1.0);
  // The semi-inductance only where the coil has one.
  ASSERT_EQ(ts.m_driver.SemiInductance(), truth.SemiInductance());
  EXPECT_NEAR(ts.m_driver.m_leHenry / truth.m_leHenry, 1.0, 0.03);
  if (truth.SemiInductance()) {
    EXPECT_NEAR(ts.m_driver.m_l2Henry / truth.m_l2Henry, 1.0, 0.03);
    EXPECT_NEAR(ts.m_driver.m_r2Ohm / truth.m_r2Ohm, 1.0, 0.03);
  }

  // The second measurement with the mass on the cone gives Vas.
  const double mms = jig.m_mmsG * 1e-3, added = jig.m_addedMassG * 1e-3, sd = jig.m_sdCm2 * 1e-4;
  ThieleSmall loaded;
  ASSERT_EQ(ImpedanceFit::Fit(Measure(DriverModel::WithAddedMass(truth, mms, added)), NAN, loaded),
            EImpedanceError::None);
  DriverMechanics mechanics;
  ASSERT_EQ(ImpedanceFit::FromAddedMass(ts, loaded, added, sd, mechanics), EImpedanceError::None);
  const double ws = 2 * kPi * truth.m_fsHz;
  // Vas = ρ·(c·Sd)²·Cms with Cms = 1/(ws²·Mms).
  const double vas = DriverModel::kAirDensity * std::pow(DriverModel::kSoundSpeed * sd, 2) / (ws * ws * mms);
  EXPECT_NEAR(mechanics.m_vasCubicMetres / vas, 1.0, 0.05);
  EXPECT_NEAR(mechanics.m_mmsKg / mms, 1.0, 0.05);

  // Or sealed in a box of half its Vas.
  ThieleSmall boxed;
  // FromClosedBox gets the box's volume, vas / 2, and must recover the free Vas and Mms within 5
  // %.
  ASSERT_EQ(ImpedanceFit::Fit(Measure(DriverModel::InClosedBox(truth, 2.0)), NAN, boxed), EImpedanceError::None);
  ASSERT_EQ(ImpedanceFit::FromClosedBox(ts, boxed, vas / 2.0, sd, mechanics), EImpedanceError::None);
  EXPECT_NEAR(mechanics.m_vasCubicMetres / vas, 1.0, 0.05);
  EXPECT_NEAR(mechanics.m_mmsKg / mms, 1.0, 0.05);
}

// Each instance is named after m_name, which is why the names hold only letters and underscores.
INSTANTIATE_TEST_SUITE_P(Drivers, DriverTable, ::testing::ValuesIn(kDrivers),
                         [](const ::testing::TestParamInfo<DriverCase>& param) { return param.param.m_name; });

TEST(ImpedanceFit, TypedResistanceIsHeldAndTheRestStillFits) {
  DriverJigSetup jig;
  std::string error;
  ASSERT_TRUE(DriverJig::Parse(kDrivers[0].m_setup, jig, error)) << error;
  const ComplexCurve z = Measure(jig.m_driver);
  // 5.6 Ω is the woofer's true Re and 5.9 Ω a reading about 5 % high; both are held exactly, and
  // fs still lands within 0.5 %.
  for (const double typed : {5.6, 5.9}) {
    ThieleSmall ts;
    ASSERT_EQ(ImpedanceFit::Fit(z, typed, ts), EImpedanceError::None);
    EXPECT_TRUE(ts.m_reTyped);
    EXPECT_EQ(ts.m_driver.m_reOhm, typed);
    EXPECT_NEAR(ts.m_driver.m_fsHz / jig.m_driver.m_fsHz, 1.0, 0.005);
    // A wrong reading leaves a misfit to see.
    if (typed != 5.6) {
      EXPECT_GT(ts.m_residualPercent, 1.0);
    }
  }
  // A plain resistor has no resonance to fit.
  ComplexCurve flat = z;
  // Every point set to a real 8 Ω, so magnitude and phase are flat.
  for (std::complex<double>& v : flat.m_value)
    v = 8.0;
  ThieleSmall ts;
  EXPECT_EQ(ImpedanceFit::Fit(flat, NAN, ts), EImpedanceError::NoResonance);
}

// Inputs with the noise of an ordinary sound card (-74 dBFS) still give the
// curve within 1 % and 1 degree up to 20 kHz, where the sweep is thinnest.
TEST(ImpedanceMeasurement, NoisyInputsStillGiveTheCurve) {
  DriverJigSetup jig;
  std::string error;
  ASSERT_TRUE(DriverJig::Parse(kDrivers[0].m_setup, jig, error)) << error;
  JigRecording noisy = Record(jig.m_driver);
  std::mt19937 random(7);
  // Standard deviation 32768·10^(−74/20) ≈ 6.5 sample steps; the fixed seed keeps the run
  // repeatable.
  std::normal_distribution<double> noise(0.0, 32768.0 * std::pow(10.0, -74.0 / 20.0));
  for (std::vector<int16_t>* channel : {&noisy.m_output, &noisy.m_driver}) {
    for (int16_t& v : *channel)
      v = static_cast<int16_t>(std::lround(v + noise(random)));
  }
  ComplexCurve ratio;
  EAnalysisError detail;
  ASSERT_EQ(ImpedanceMeasurement::Ratio(Channels(noisy), EJigLoad::Driver, ratio, detail), EImpedanceError::None);
  const ComplexCurve z = ImpedanceMeasurement::Impedance(ratio, kROhm);
  for (size_t i = 0; i < z.m_frequency.size(); ++i) {
    const std::complex<double> truth = DriverModel::Impedance(jig.m_driver, z.m_frequency[i]);
    EXPECT_NEAR(std::abs(z.m_value[i]) / std::abs(truth), 1.0, 0.01) << z.m_frequency[i];
    EXPECT_LT(std::abs(std::arg(z.m_value[i] / truth)) * 180.0 / kPi, 1.0) << z.m_frequency[i];
  }
}

// Bad set-ups, each made from a good recording, give their reason and no curve.
TEST(ImpedanceMeasurement, BadSetUpsAreToldApart) {
  DriverJigSetup jig;
  std::string error;
  ASSERT_TRUE(DriverJig::Parse(kDrivers[0].m_setup, jig, error)) << error;
  const JigRecording good = Record(jig.m_driver);
  // As long as a real channel, so it can stand in for either one.
  const std::vector<int16_t> silence(good.m_output.size(), 0);
  // Both channels amplified eightfold and held to ±32767, giving clipped versions of each.
  std::vector<int16_t> loudOutput = good.m_output, loudDriver = good.m_driver;
  for (std::vector<int16_t>* loud : {&loudOutput, &loudDriver}) {
    for (int16_t& v : *loud)
      v = static_cast<int16_t>(std::clamp(v * 8, -32767, 32767));
  }
  // The fields are references; the vectors they name outlive the loop below.
  struct Case {
    const char* m_name;
    const std::vector<int16_t>& m_output;
    const std::vector<int16_t>& m_driver;
    EJigLoad m_load;
    EImpedanceError m_expected;
  };
  const Case cases[] = {
      {"swapped", good.m_driver, good.m_output, EJigLoad::Driver, EImpedanceError::Swapped},
      {"output silent", silence, good.m_driver, EJigLoad::Driver, EImpedanceError::OutputSilent},
      {"driver silent", good.m_output, silence, EJigLoad::Driver, EImpedanceError::DriverSilent},
      {"output clipped", loudOutput, good.m_driver, EJigLoad::Driver, EImpedanceError::OutputClipped},
      {"driver clipped", good.m_output, loudDriver, EJigLoad::Driver, EImpedanceError::DriverClipped},
      {"driver reads the output", good.m_output, good.m_output, EJigLoad::Driver, EImpedanceError::DriverReadsOutput},
      // The jig's own calibration loads are what they are.
      {"open", good.m_output, good.m_output, EJigLoad::Open, EImpedanceError::None},
      {"short", good.m_output, silence, EJigLoad::Short, EImpedanceError::None},
  };
  for (const Case& c : cases) {
    ComplexCurve ratio;
    EAnalysisError detail;
    const JigChannels channels{c.m_output.data(), c.m_driver.data(), static_cast<int32_t>(c.m_output.size()), kFMin,
                               kFMax};
    EXPECT_EQ(ImpedanceMeasurement::Ratio(channels, c.m_load, ratio, detail), c.m_expected) << c.m_name;
    // Only the accepted calibration loads go on to have their ratio checked.
    if (c.m_expected != EImpedanceError::None) continue;
    ASSERT_FALSE(ratio.m_value.empty()) << c.m_name;
    // Open: both channels read the output, so every ratio is 1; short: the driver channel is
    // silent, so every ratio is 0.
    const std::complex<double> expected = c.m_load == EJigLoad::Open ? 1.0 : 0.0;
    for (const std::complex<double>& v : ratio.m_value)
      EXPECT_LT(std::abs(v - expected), 1e-9) << c.m_name;
  }
  // NaN means unset; zero, a negative value and infinity are all refused as not positive; 10 Ω
  // passes.
  const std::pair<double, EImpedanceError> resistors[] = {{NAN, EImpedanceError::ResistorUnset},
                                                          {0.0, EImpedanceError::ResistorNotPositive},
                                                          {-4.0, EImpedanceError::ResistorNotPositive},
                                                          {INFINITY, EImpedanceError::ResistorNotPositive},
                                                          {10.0, EImpedanceError::None}};
  for (const auto& [ohm, expected] : resistors)
    EXPECT_EQ(ImpedanceMeasurement::CheckResistor(ohm), expected) << ohm;
}

TEST(DriverJig, SettingsAreReadStrictly) {
  struct Case {
    const char* m_text;
    const char* m_error;  // nullptr: accepted
  };
  const Case cases[] = {
      {"re=5.6,le_mh=0.6,fs=42,qms=3.2,qes=0.45", nullptr},
      {"re=5.6,fs=42,qms=3.2,qes=0.45,le_mh=0", nullptr},
      {"re=5.6,le_mh=0.6,fs=42,qms=3.2,qes=0.45,fb=38,qb=6", nullptr},
      {"re=5.6,fs=42,qms=3.2,qes=0.45,mass_g=10,mms_g=12,sd_cm2=132", nullptr},
      {"re=5.6,fs=42,qms=3.2", "'qes' is missing"},
      {"re=5.6,fs=42,qms=3.2,qes=0.45,vas=20", "unknown key 'vas'"},
      {"re=5.6,fs=42,qms=3.2,qes=0.45,fs=40", "'fs' is given twice"},
      {"re=5.6,fs=forty,qms=3.2,qes=0.45", "'fs' wants a positive number"},
      {"re=5.6,fs=42,qms=3.2,qes=-0.45", "'qes' wants a positive number"},
      {"re=0,fs=42,qms=3.2,qes=0.45", "'re' wants a positive number"},
      {"re=5.6,fs=42,qms=3.2,qes", "'qes' wants a positive number"},
      {"re=5.6,fs=42 ,qms=3.2,qes=0.45", "'fs' wants a positive number"},
      {"re=5.6,fs=42,qms=3.2,qes=0.45,fb=38", "needs both 'fb' and 'qb'"},
      {"re=5.6,fs=42,qms=3.2,qes=0.45,alpha=2", "'alpha' belongs to a vented box"},
      {"re=5.6,fs=42,qms=3.2,qes=0.45,mass_g=10", "'mass_g' needs the moving mass"},
      {"re=5.6,fs=42,qms=3.2,qes=0.45,l2_mh=0.4", "needs both 'l2_mh' and 'r2'"},
      {"", "'re' is missing"},
  };
  // Parse must succeed exactly when no error is expected; every error must contain its text and
  // start with DriverJig::kVariable.
  for (const Case& c : cases) {
    DriverJigSetup jig;
    std::string error;
    EXPECT_EQ(DriverJig::Parse(c.m_text, jig, error), c.m_error == nullptr) << c.m_text;
    if (c.m_error != nullptr) {
      EXPECT_NE(error.find(c.m_error), std::string::npos) << c.m_text << ": " << error;
      EXPECT_EQ(error.rfind(DriverJig::kVariable, 0), 0u) << error;
    }
  }
  DriverJigSetup jig;
  std::string error;
  ASSERT_TRUE(DriverJig::Parse("re=5.6,le_mh=0.6,fs=42,qms=3.2,qes=0.45,fb=38,qb=6", jig, error));
  // le_mh=0.6 is stored as 0.6e-3 henries, and a vented box given without alpha gets 1.0.
  EXPECT_EQ(jig.m_driver.m_leHenry, 0.6e-3);
  EXPECT_EQ(jig.m_driver.m_alpha, 1.0);
}

}  // namespace
