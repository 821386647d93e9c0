// The jig's calibration on a jig with known faults: inputs that do not match
// and leads with a resistance of their own, taken out again.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "analysis/impedance/DriverModel.h"
#include "analysis/impedance/JigCalibration.h"

namespace {

// Resistance of the jig's reference resistor in ohms. Recorded forms the divider seen / (kROhm +
// seen) with it, and every Apply and SetResistor call here is given the same value.
constexpr double kROhm = 10.0;
const DriverParameters kDriver = {5.6, 0.6e-3, 42.0, 3.2, 0.45};
// Series impedance of the leads, added by Recorded to whatever stands in the driver's place.
const std::complex<double> kLeads(0.35, 0.002);

// The driver input reads 3 % low with a little lag that grows with frequency.
std::complex<double> Gain(double f) { return std::polar(0.97, -2e-5 * f); }

// The ratio the faulty jig records with `z` in the driver's place.
ComplexCurve Recorded(const std::function<std::complex<double>(double)>& z) {
  ComplexCurve ratio;
  // The frequency grid starts at 10 Hz and steps by a semitone, 2^(1/12), up to 20 kHz, which
  // gives about 132 points; index 40 lies near 100 Hz.
  for (double f = 10.0; f <= 20000.0; f *= std::exp2(1.0 / 12)) {
    const std::complex<double> seen = z(f) + kLeads;
    ratio.m_frequency.push_back(f);
    // The voltage-divider ratio across the device and its leads, scaled by the faulty input gain.
    ratio.m_value.push_back(Gain(f) * seen / (kROhm + seen));
  }
  return ratio;
}

// Returns the largest relative deviation |measured / model - 1| over all points, or 0 for an empty
// curve.
double WorstError(const ComplexCurve& measured) {
  double worst = 0.0;
  for (size_t i = 0; i < measured.m_frequency.size(); ++i) {
    const std::complex<double> truth = DriverModel::Impedance(kDriver, measured.m_frequency[i]);
    worst = std::max(worst, std::abs(measured.m_value[i] / truth - 1.0));
  }
  return worst;
}

TEST(JigCalibration, OpenAndShortTakeTheJigOut) {
  const auto driver = [](double f) { return DriverModel::Impedance(kDriver, f); };
  const ComplexCurve measured = Recorded(driver);
  JigCalibration jig;
  // Without calibration, both the gain error and the 0.35 Ω leads reach the result.
  EXPECT_GT(WorstError(jig.Apply(measured, kROhm)), 0.05);  // uncalibrated: the faults show
  // A 1e15 Ω load records almost exactly the gain. The shorted load records the leads alone, so
  // these two recordings give Apply both faults.
  jig.SetOpen(Recorded([](double) { return std::complex<double>(1e15); }));
  jig.SetShort(Recorded([](double) { return std::complex<double>(0.0); }));
  // The test data comes from the same model it is checked against, so only rounding remains.
  EXPECT_LT(WorstError(jig.Apply(measured, kROhm)), 1e-6);

  // Kept in its file and read back, it corrects the same.
  jig.SetResistorOhm(kROhm);
  FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(jig.Write(file));
  // Read must start from the beginning of what Write left.
  std::rewind(file);
  JigCalibration read;
  std::string error;
  ASSERT_TRUE(JigCalibration::Read(file, read, error)) << error;
  std::fclose(file);
  EXPECT_EQ(read.ResistorOhm(), kROhm);
  const ComplexCurve a = jig.Apply(measured, kROhm), b = read.Apply(measured, kROhm);
  // The values must be exactly equal, so the file must carry every value back unchanged.
  EXPECT_EQ(a.m_value, b.m_value);
  // Between the stored frequencies too.
  ComplexCurve between = measured;
  for (double& f : between.m_frequency)
    f *= std::exp2(1.0 / 24);
  EXPECT_LT(std::abs(read.Apply(between, kROhm).m_value[40] / jig.Apply(between, kROhm).m_value[40] - 1.0), 1e-3);
}

TEST(JigCalibration, KnownResistorTakesOutTheInputs) {
  // The leads are subtracted here because Recorded adds them back, so the jig sees the bare driver
  // and only the gain fault remains.
  const auto noLeads = [](double f) { return DriverModel::Impedance(kDriver, f) - kLeads; };
  JigCalibration jig;
  // The known resistor is recorded minus the leads so that the jig sees exactly 8.2 Ω.
  jig.SetResistor(Recorded([](double) { return std::complex<double>(8.2) - kLeads; }), kROhm, 8.2);
  EXPECT_LT(WorstError(jig.Apply(Recorded(noLeads), kROhm)), 1e-6);
}

TEST(JigCalibration, BadFilesAreRefusedByLine) {
  struct Case {
    const char* m_text;
    const char* m_error;
  };
  // Each case pairs a file's text with a part of the error message it must produce; line numbers
  // count from 1.
  const Case cases[] = {
      {"r_ohm 0\n", "line 1: the reference resistor"},
      {"r_ohm ten\n", "line 1: the reference resistor"},
      {"r_ohm 10\n10 1 0\n", "line 2: not a line of a jig calibration"},
      {"open\n10 1 0\n9 1 0\n", "line 3: the frequencies must rise"},
      {"open\n10 1 0\n20 1 0\nopen\n", "line 4: the section is given twice"},
      {"short\n10 1 0 7\n", "line 2: not a line"},
      {"open\n10 1 0\n", "a section holds a single frequency"},
      {"open\n10 nan 0\n20 1 0\n", "line 2: the frequencies must rise and the values be numbers"},
  };
  for (const Case& c : cases) {
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    std::fputs(c.m_text, file);
    std::rewind(file);
    JigCalibration jig;
    std::string error;
    EXPECT_FALSE(JigCalibration::Read(file, jig, error)) << c.m_text;
    // The message must contain the expected text, not equal it.
    EXPECT_NE(error.find(c.m_error), std::string::npos) << c.m_text << ": " << error;
    std::fclose(file);
  }
}

}  // namespace
