// The parts of tracing a chart of any layout that the whole-chart tests cannot
// pin down one by one: the axis mapping under rotation and skew, the phase
// integral on known slopes, the saved calibration and the frequency grids.
#include "tests/common/TempDir.h"
#include "tracer/anychart/AxisCalibrationFile.h"
#include "tracer/anychart/AxisMapping.h"
#include "tracer/anychart/ColourCurveTracer.h"
#include "tracer/anychart/FrequencyGrid.h"
#include "tracer/anychart/MinimumPhase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {
// A chart whose frequency f and level v sit at picture point origin + a(f) * u
// + b(v) * w, with a and b linear in log f and in v: any affine picture.
struct SkewedChart {
  // ox, oy is the picture point of 10 Hz at 40 dB; u spans the three decades up to 10 kHz, and w
  // spans the 70 dB up to 110 dB.
  double ox, oy, ux, uy, wx, wy;
  AxisMapping::Point At(double f, double v) const {
    // For example, f = 1000 gives log10(100) / 3 = 2/3 of u.
    const double a = std::log10(f / 10.0) / 3.0;  // 10 Hz .. 10 kHz
    const double b = (v - 40.0) / 70.0;           // 40 .. 110 dB
    return {ox + a * ux + b * wx, oy + a * uy + b * wy};
  }
  AxisCalibration Calibration() const {
    AxisCalibration calibration;
    // The x points on the 60 dB line, the y points on the 1 kHz line: the
    // points need not be the axes' ends nor lie on the frame.
    const auto x1 = At(20.0, 60.0), x2 = At(5000.0, 60.0), y1 = At(1000.0, 50.0), y2 = At(1000.0, 100.0);
    // m_logX keeps its default, which the other tests show to be logarithmic; each point pairs a
    // picture place with its axis value.
    calibration.m_xAxis[0] = {x1.m_x, x1.m_y, 20.0};
    calibration.m_xAxis[1] = {x2.m_x, x2.m_y, 5000.0};
    calibration.m_yAxis[0] = {y1.m_x, y1.m_y, 50.0};
    calibration.m_yAxis[1] = {y2.m_x, y2.m_y, 100.0};
    return calibration;
  }
};
}  // namespace

TEST(AxisMapping, MapsStraightRotatedAndSkewedPicturesBothWays) {
  const double a = 3.0 * std::numbers::pi / 180.0;
  // Each row is ox, oy, ux, uy, wx, wy; the turned chart keeps u and w at right angles, the skewed
  // one does not, and the last one reverses both axes.
  const SkewedChart charts[] = {
      {80, 500, 900, 0, 0, -400},                                                                // straight
      {80, 500, 900 * std::cos(a), -900 * std::sin(a), -400 * std::sin(a), -400 * std::cos(a)},  // turned 3 degrees
      {80, 500, 900, 12, 25, -400},                                                              // skewed scan
      {1000, 40, -900, 0, 0, 400},  // upside down, mirrored
  };
  for (const SkewedChart& chart : charts) {
    const AxisCalibration calibration = chart.Calibration();
    ASSERT_EQ(AxisMapping::Problem(calibration), "");
    const AxisMapping mapping(calibration);
    // 10 Hz, 9000 Hz, 40 dB and 110 dB lie outside the calibration points (20 Hz .. 5 kHz, 50 ..
    // 100 dB), so the mapping must also extrapolate.
    for (double f : {10.0, 31.6, 1000.0, 9000.0})
      for (double v : {40.0, 77.7, 110.0}) {
        const AxisMapping::Point p = chart.At(f, v);
        // Frequencies are compared relatively, since they span three decades; levels are compared
        // absolutely.
        EXPECT_NEAR(mapping.XValue(mapping.XPosition(p)), f, 1e-9 * f);
        EXPECT_NEAR(mapping.YValue(mapping.YPosition(p)), v, 1e-9);
        const AxisMapping::Point back = mapping.PictureAt(mapping.XPositionOf(f), mapping.YPositionOf(v));
        EXPECT_NEAR(back.m_x, p.m_x, 1e-9);
        EXPECT_NEAR(back.m_y, p.m_y, 1e-9);
      }
  }
}

TEST(AxisMapping, UnusableCalibrationsSayWhy) {
  const AxisCalibration good = SkewedChart{80, 500, 900, 0, 0, -400}.Calibration();
  struct Case {
    void (*spoil)(AxisCalibration&);
    const char* why;
  };
  // Each case spoils one part of a usable calibration; the reasons are compared in full, so any
  // change in their wording shows here.
  const Case cases[] = {
      {[](AxisCalibration& c) {
         c.m_xAxis[1].m_x = c.m_xAxis[0].m_x + 1;
         c.m_xAxis[1].m_y = c.m_xAxis[0].m_y;
       },
       "the two points of the x axis lie less than 4 pixels apart"},
      {[](AxisCalibration& c) { c.m_yAxis[1].m_value = c.m_yAxis[0].m_value; },
       "the two points of the y axis have the same value"},
      {[](AxisCalibration& c) { c.m_xAxis[0].m_value = 0.0; }, "the x axis is logarithmic but a value is not above 0"},
      {[](AxisCalibration& c) { c.m_yAxis[1].m_y = NAN; }, "the y axis has a point that is not a number"},
      {[](AxisCalibration& c) {
         // The y points now run 500 pixels right and 10 down, nearly along the straight chart's x
         // direction, so the two axes cannot span the picture.
         c.m_yAxis[0] = {0, 0, 50};
         c.m_yAxis[1] = {500, 10, 100};
       },
       "the x and y axes run (nearly) the same way: their points cannot place a value"},
  };
  for (const Case& test : cases) {
    AxisCalibration calibration = good;
    test.spoil(calibration);
    EXPECT_EQ(AxisMapping::Problem(calibration), test.why);
  }
}

TEST(MinimumPhase, ConstantSlopesGiveTheirQuarterTurnsAndTheKernelIsContinuous) {
  // |H| = f^n has the phase n x 90 degrees everywhere, the ends included,
  // since the slopes are carried on beyond them.
  for (double n : {-2.0, -1.0, 1.0, 0.5}) {
    std::vector<double> f, magnitude;
    // 301 points, evenly spaced in log f from 20 Hz to 20 kHz; the magnitude is given as the
    // natural log of |H|.
    for (int k = 0; k <= 300; ++k) {
      f.push_back(20.0 * std::pow(1000.0, k / 300.0));
      magnitude.push_back(n * std::log(f.back()));
    }
    const std::vector<double> phase = MinimumPhase::PhaseDegrees(f, magnitude);
    ASSERT_EQ(phase.size(), f.size());
    // Every 30th point, so both ends (k = 0 and k = 300) are checked.
    for (std::size_t k = 0; k < f.size(); k += 30)
      EXPECT_NEAR(phase[k], n * 90.0, 0.01) << n << " at " << f[k];
  }
  // Where the expansion hands over to the series.
  EXPECT_NEAR(MinimumPhase::KernelIntegral(0.25 - 1e-12), MinimumPhase::KernelIntegral(0.25), 1e-9);
  // For large arguments the integral levels off at pi^2 / 4; it is odd, and exactly so.
  EXPECT_NEAR(MinimumPhase::KernelIntegral(1e3), std::numbers::pi * std::numbers::pi / 4.0, 1e-12);
  EXPECT_EQ(MinimumPhase::KernelIntegral(-0.7), -MinimumPhase::KernelIntegral(0.7));
}

TEST(MinimumPhase, AFirstOrderLowPassHasItsOwnPhase) {
  std::vector<double> f, magnitude;
  for (int k = 0; k <= 600; ++k) {
    f.push_back(10.0 * std::pow(4000.0, k / 600.0));
    // This is ln |1 / (1 + j f / 1000)|, a first-order low pass at 1 kHz whose phase is -atan(f /
    // 1000), which is -45 degrees at the corner.
    magnitude.push_back(-0.5 * std::log1p(std::pow(f.back() / 1000.0, 2)));
  }
  const std::vector<double> phase = MinimumPhase::PhaseDegrees(f, magnitude);
  for (std::size_t k = 0; k < f.size(); k += 25)
    EXPECT_NEAR(phase[k], -std::atan(f[k] / 1000.0) * 180.0 / std::numbers::pi, 0.3) << f[k];
}

TEST(AxisCalibrationFile, RoundTripsExactlyAndRefusesBrokenFilesWithTheReason) {
  TempDir dir;
  // Fractional picture coordinates, compared exactly after the round trip, show that the file
  // keeps every digit.
  AxisCalibration calibration = SkewedChart{80.25, 500.5, 900, 12, 25, -400}.Calibration();
  calibration.m_logY = true;
  // A logarithmic y axis needs values above 0, so the levels become 1 and 100.
  calibration.m_yAxis[0].m_value = 1.0;
  calibration.m_yAxis[1].m_value = 100.0;
  std::string error;
  ASSERT_TRUE(AxisCalibrationFile::Write(dir.Path("cal.json"), calibration, error)) << error;
  AxisCalibration read;
  ASSERT_TRUE(AxisCalibrationFile::Read(dir.Path("cal.json"), read, error)) << error;
  EXPECT_EQ(AxisCalibrationFile::Format(read), AxisCalibrationFile::Format(calibration));
  EXPECT_TRUE(read.m_logX && read.m_logY);
  EXPECT_EQ(read.m_xAxis[1].m_x, calibration.m_xAxis[1].m_x);

  struct Case {
    const char* text;
    const char* why;
  };
  const Case cases[] = {
      {"", "c.json is not an axis calibration: the text ends early at byte 1"},
      {"[1, 2]", "c.json is not an axis calibration: no object at the top"},
      {"{\"x-axis\": {\"scale\": \"log\"", "c.json is not an axis calibration: ',' or '}'"},
      {"{\"y-axis\": {}}", "c.json is not a usable axis calibration: no \"x-axis\" object"},
      {"{\"x-axis\": {\"scale\": \"dB\"}}", "\"x-axis\" needs \"scale\": \"log\" or \"linear\""},
  };
  for (const Case& test : cases) {
    // Starts equal to the written calibration; a failed Parse must leave it as it was.
    AxisCalibration kept = calibration;
    EXPECT_FALSE(AxisCalibrationFile::Parse(test.text, "c.json", kept, error)) << test.text;
    // Only the first 30 characters of each reason are looked for in the message.
    EXPECT_NE(error.find(std::string(test.why).substr(0, 30)), std::string::npos) << error;
    EXPECT_EQ(AxisCalibrationFile::Format(kept), AxisCalibrationFile::Format(calibration)) << "unchanged";
  }
}

TEST(FrequencyGrid, PointsPerOctaveShareTheOneKilohertzAnchorAndCountsReachBothEnds) {
  // Points sit at 1000 * 2^(k/3): the first within 200 Hz is k = -6 (250 Hz, while k = -7 gives
  // about 198 Hz) and the last is k = 9 (8 kHz), so 1 kHz is at index 6.
  const std::vector<double> grid = FrequencyGrid::PointsPerOctave(3, 200.0, 8000.0);
  ASSERT_EQ(grid.size(), 16u);  // 2^(-6/3) .. 2^(9/3) kHz, both ends included
  EXPECT_NEAR(grid.front(), 250.0, 1e-9);
  EXPECT_EQ(grid[6], 1000.0);
  EXPECT_NEAR(grid.back(), 8000.0, 1e-9);
  EXPECT_EQ(FrequencyGrid::PointsPerOctave(1, 1000.0, 1000.0), std::vector<double>{1000.0});
  // Four points evenly spaced in log f: 10, 100, 1000 and 10000 Hz, with the ends exact.
  const std::vector<double> fixed = FrequencyGrid::FixedCount(4, 10.0, 10000.0);
  ASSERT_EQ(fixed.size(), 4u);
  EXPECT_EQ(fixed.front(), 10.0);
  EXPECT_NEAR(fixed[1], 100.0, 1e-9);
  EXPECT_EQ(fixed.back(), 10000.0);

  TempDir dir;
  std::vector<double> read;
  std::string error;
  TempDir::WriteFile(dir.Path("falls.frd"), "100 1 0\n50 2 0\n");
  EXPECT_FALSE(FrequencyGrid::FromFile(dir.Path("falls.frd"), read, error));
  // The message names the file and quotes the first line that does not rise.
  EXPECT_EQ(error, dir.Path("falls.frd") + " is not a list of rising frequencies: 50 2 0");
  TempDir::WriteFile(dir.Path("words.txt"), "no numbers here\n");
  EXPECT_FALSE(FrequencyGrid::FromFile(dir.Path("words.txt"), read, error));
  EXPECT_EQ(error, dir.Path("words.txt") + " holds no frequency");
  EXPECT_TRUE(read.empty());
}

TEST(ColourCurveTracer, PicksTheDominantCurveColoursAndIgnoresGreysAndTheBackground) {
  CTraceBitmap picture;
  picture.m_width = 100;
  picture.m_height = 50;
  picture.m_bitsPerPixel = 32;
  // 5000 = 100 x 50 pixels, all background before the curves are drawn in.
  picture.m_pixels.assign(5000, 0xFFFFFF);
  for (int i = 0; i < 300; ++i)
    picture.m_pixels[static_cast<std::size_t>(i)] = 0x808080;  // grid
  for (int i = 300; i < 700; ++i)
    picture.m_pixels[static_cast<std::size_t>(i)] = 0x1F77B4;
  for (int i = 700; i < 900; ++i)
    picture.m_pixels[static_cast<std::size_t>(i)] = 0xD62728;
  for (int i = 900; i < 950; ++i)
    picture.m_pixels[static_cast<std::size_t>(i)] = 0x1E76B5;  // the blue, aliased
  // The tracer takes a mapping, although only its colours are checked here.
  const AxisMapping mapping(SkewedChart{10, 40, 80, 0, 0, -30}.Calibration());
  const ColourCurveTracer tracer(picture, mapping);
  EXPECT_EQ(tracer.Background(), 0xFFFFFFu);
  const std::vector<std::uint32_t> colours = tracer.DominantColours(4);
  ASSERT_EQ(colours.size(), 2u);
  // The largest count comes first: the 400-pixel colour is checked by its low byte and the
  // 200-pixel one by its top byte, each within 3 so that a merged shade still passes.
  EXPECT_LT(std::abs(static_cast<int>(colours[0] & 0xFF) - 0xB4), 3);
  EXPECT_LT(std::abs(static_cast<int>(colours[1] >> 16) - 0xD6), 3);
}
