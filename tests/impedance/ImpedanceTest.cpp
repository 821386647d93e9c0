// The jig on the simulated driver: the measured curve against the model that
// made it, the fitted parameters against the model's, and the bad set-ups.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "analysis/impedance/ImpedanceFit.h"
#include "analysis/impedance/ImpedanceMeasurement.h"
#include "audio/MeasurementSignal.h"
#include "audio/sim/DriverJig.h"

namespace {

constexpr double kFMin = 5.0;
constexpr double kFMax = 22000.0;
constexpr double kROhm = 10.0;
constexpr double kPi = 3.14159265358979323846;

struct DriverCase {
  const char* m_name;
  const char* m_spec;
  bool m_vented;
};

const DriverCase kDrivers[] = {
    {"woofer", "re=5.6,le_mh=0.6,fs=42,qms=3.2,qes=0.45,mass_g=10,mms_g=12,sd_cm2=132", false},
    {"tweeter", "re=4.8,le_mh=0.05,fs=900,qms=2.5,qes=1.2,mass_g=0.3,mms_g=0.4,sd_cm2=7", false},
    {"subwoofer", "re=3.4,le_mh=1.8,fs=25,qms=5.5,qes=0.38,mass_g=50,mms_g=180,sd_cm2=855", false},
    {"vented", "re=5.6,le_mh=0.6,fs=42,qms=3.2,qes=0.45,fb=38,qb=6,alpha=1.2", true},
};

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

JigChannels Channels(const JigRecording& r) {
  return {r.m_output.data(), r.m_driver.data(), static_cast<int32_t>(r.m_output.size()), kFMin, kFMax};
}

ComplexCurve Measure(const DriverParameters& driver) {
  const JigRecording recording = Record(driver);
  ComplexCurve ratio;
  EAnalysisError detail;
  EXPECT_EQ(ImpedanceMeasurement::Ratio(Channels(recording), EJigLoad::Driver, ratio, detail), EImpedanceError::None);
  return ImpedanceMeasurement::Impedance(ratio, kROhm);
}

class DriverTable : public ::testing::TestWithParam<DriverCase> {};

TEST_P(DriverTable, CurveMatchesTheModelAndTheFitItsParameters) {
  DriverJigSpec spec;
  std::string error;
  ASSERT_TRUE(DriverJig::Parse(GetParam().m_spec, spec, error)) << error;
  const ComplexCurve z = Measure(spec.m_driver);
  ASSERT_FALSE(z.m_frequency.empty());
  EXPECT_NEAR(z.m_frequency.front(), 10.0, 1e-9);
  EXPECT_GT(z.m_frequency.back(), 19500.0);
  double worstMagnitude = 0.0, worstPhase = 0.0;
  for (size_t i = 0; i < z.m_frequency.size(); ++i) {
    const std::complex<double> truth = DriverModel::Impedance(spec.m_driver, z.m_frequency[i]);
    worstMagnitude = std::max(worstMagnitude, std::abs(std::abs(z.m_value[i]) / std::abs(truth) - 1.0));
    worstPhase = std::max(worstPhase, std::abs(std::arg(z.m_value[i] / truth)) * 180.0 / kPi);
  }
  EXPECT_LT(worstMagnitude, 0.01);
  EXPECT_LT(worstPhase, 1.0);
  std::printf("%s: worst |Z| %.4f %%, phase %.4f deg\n", GetParam().m_name, worstMagnitude * 100, worstPhase);

  ThieleSmall ts;
  const EImpedanceError fitted = ImpedanceFit::Fit(z, NAN, ts);
  if (GetParam().m_vented) {
    EXPECT_EQ(fitted, EImpedanceError::TwoResonances);
    return;
  }
  ASSERT_EQ(fitted, EImpedanceError::None);
  const DriverParameters& truth = spec.m_driver;
  EXPECT_NEAR(ts.m_driver.m_fsHz / truth.m_fsHz, 1.0, 0.005);
  EXPECT_NEAR(ts.m_driver.m_reOhm / truth.m_reOhm, 1.0, 0.01);
  EXPECT_NEAR(ts.m_driver.m_qms / truth.m_qms, 1.0, 0.03);
  EXPECT_NEAR(ts.m_driver.m_qes / truth.m_qes, 1.0, 0.03);
  EXPECT_NEAR(ts.m_driver.Qts() / truth.Qts(), 1.0, 0.03);
  std::printf("%s: fs %.4f re %.4f qms %.4f qes %.4f le %.5f mH resid %.3f %%\n", GetParam().m_name, ts.m_driver.m_fsHz,
              ts.m_driver.m_reOhm, ts.m_driver.m_qms, ts.m_driver.m_qes, ts.m_driver.m_leHenry * 1e3,
              ts.m_residualPercent);

  // The second measurement with the mass on the cone gives Vas.
  const double mms = spec.m_mmsG * 1e-3, added = spec.m_addedMassG * 1e-3, sd = spec.m_sdCm2 * 1e-4;
  ThieleSmall loaded;
  ASSERT_EQ(ImpedanceFit::Fit(Measure(DriverModel::WithAddedMass(truth, mms, added)), NAN, loaded),
            EImpedanceError::None);
  DriverMechanics mechanics;
  ASSERT_EQ(ImpedanceFit::FromAddedMass(ts, loaded, added, sd, mechanics), EImpedanceError::None);
  const double ws = 2 * kPi * truth.m_fsHz;
  const double vas = DriverModel::kAirDensity * std::pow(DriverModel::kSoundSpeed * sd, 2) / (ws * ws * mms);
  EXPECT_NEAR(mechanics.m_vasCubicMetres / vas, 1.0, 0.05);
  EXPECT_NEAR(mechanics.m_mmsKg / mms, 1.0, 0.05);
}

INSTANTIATE_TEST_SUITE_P(Drivers, DriverTable, ::testing::ValuesIn(kDrivers),
                         [](const ::testing::TestParamInfo<DriverCase>& param) { return param.param.m_name; });

}  // namespace
