/*
 * Tests reading a microphone calibration file into a correction array. The points are read, sorted
 * by frequency and interpolated linearly over log10 frequency at 1000 log-spaced frequencies
 * between the given limits, with the end levels held outside the points. The fixture supplies the
 * temporary directory m_dir, the reader m_micro and the points it kept. A file that cannot be read
 * or holds no points makes the read return false and leaves the output untouched. Scanning still
 * lists such a file, but it cannot be chosen.
 */
#include "common/CalibrationText.h"
#include "tests/calibration/CalibrationFixture.h"

#include <cmath>
#include <string>
#include <vector>

using CalibrationCurve = CalibrationFixture;

namespace {

// The log10 of the i-th of 1000 log-spaced frequencies: i = 0 gives log10(fMin) and i = 999 gives
// log10(fMax), so for 20 Hz to 20 kHz that is 1.30 up to 4.3.
double LogAt(double fMin, double fMax, int i) {
  return std::log10(fMin * std::pow(fMax / fMin, static_cast<double>(i) / 999.0));
}

}  // namespace

TEST_F(CalibrationCurve, InterpolatesLinearlyOverLogFrequency) {
  const std::string path = m_dir.Write("mic.txt", "Freq SPL\n100 0\n1000 10\n");
  std::vector<double> out(ResponseCurve::kCorrectionSize, -1.0);
  // From 316.23 Hz (log10 = 2.5) the first entry lies half way.
  ASSERT_TRUE(m_micro.ReadCalibrationCurve(path.c_str(), std::pow(10.0, 2.5), 20000.0, out.data()));
  EXPECT_NEAR(out[0], 5.0, 1e-9);

  ASSERT_TRUE(m_micro.ReadCalibrationCurve(path.c_str(), 20.0, 20000.0, out.data()));
  for (int i = 0; i < 1000; ++i) {
    const double g = LogAt(20.0, 20000.0, i);
    // Points at log 2 (100 Hz, 0 dB) and log 3 (1 kHz, 10 dB): below 2 the first level holds,
    // above 3 the last, and in between the line runs, so log 2.5 gives 5.
    const double expected = g < 2.0 ? 0.0 : g > 3.0 ? 10.0 : 0.0 + (g - 2.0) * (10.0 - 0.0) / (3.0 - 2.0);
    ASSERT_NEAR(out[i], expected, 1e-12) << i;
  }
  EXPECT_EQ(out[999], 10.0);
  // The entries past the 1000 computed ones repeat the last value.
  EXPECT_EQ(out[1000], out[999]);
  EXPECT_EQ(out[1001], out[999]);
  const CCalibrationPoints& kept = LoadedPoints();
  EXPECT_DOUBLE_EQ(kept.LogFrequency(1), 3.0);
  EXPECT_EQ(kept.Level(1), 10.0);
}

TEST_F(CalibrationCurve, ClearsOnlyTheEntriesTheOutputHolds) {
  const std::string path = m_dir.Write("mic.txt", "20 1\n");
  struct Guarded {
    double out[ResponseCurve::kCorrectionSize];
    // Memory laid out right after the output array; its 42s show that the read writes no more than
    // kCorrectionSize entries.
    double after[18];
  } g;
  std::fill(std::begin(g.after), std::end(g.after), 42.0);
  ASSERT_TRUE(m_micro.ReadCalibrationCurve(path.c_str(), 20.0, 20000.0, g.out));
  EXPECT_EQ(g.out[1001], 1.0);
  for (double v : g.after)
    EXPECT_EQ(v, 42.0);
}

TEST_F(CalibrationCurve, UsesEveryPointOfALongFile) {
  std::string text;
  for (int k = 1; k <= 2100; ++k)
    text += std::to_string(k * 10) + " " + std::to_string(k / 100.0 - 10.0) + "\n";
  const std::string path = m_dir.Write("long.frd", text);
  std::vector<double> out(ResponseCurve::kCorrectionSize);
  ASSERT_TRUE(m_micro.ReadCalibrationCurve(path.c_str(), 20.0, 200000.0, out.data())) << m_micro.Refusal();
  EXPECT_EQ(LoadedPoints().Level(1999), 10.0);
  // Beyond the last point (21 kHz) its level holds: the points past the 2000th count.
  EXPECT_EQ(out[999], 11.0);
}

TEST_F(CalibrationCurve, SortsThePointsBeforeInterpolating) {
  const std::string path = m_dir.Write("down.txt", "1000 10\n100 0\n");
  std::vector<double> out(ResponseCurve::kCorrectionSize);
  ASSERT_TRUE(m_micro.ReadCalibrationCurve(path.c_str(), std::pow(10.0, 2.5), 20000.0, out.data()));
  EXPECT_NEAR(out[0], 5.0, 1e-9);
  EXPECT_EQ(out[999], 10.0);
}

TEST_F(CalibrationCurve, FilesWithoutPointsAreRefused) {
  // Lines of text or a single number give no point.
  const std::string path = m_dir.Write("notes.txt", "no points here\n94 dB SPL\n1000\n");
  std::vector<double> out(ResponseCurve::kCorrectionSize, 7.0);
  EXPECT_FALSE(m_micro.ReadCalibrationCurve(path.c_str(), 20.0, 20000.0, out.data()));
  for (double v : out)
    ASSERT_EQ(v, 7.0);
  EXPECT_EQ(CalibrationFileProblem(path.c_str()), "no calibration points in " + path);
  // Such a file is listed but cannot be chosen, so no flat correction is ever applied.
  m_micro.ScanCalibrationFiles();
  EXPECT_EQ(m_micro.Count(), 1);
  EXPECT_EQ(m_micro.FindMicrophone("notes"), -1);
  EXPECT_FALSE(m_micro.CheckCalibrationFile(0));
}

TEST_F(CalibrationCurve, UnreadableFilesChangeNothing) {
  std::vector<double> out(ResponseCurve::kCorrectionSize, 7.0);
  // A missing file and an empty file are both refused, and out[0] keeps its 7.
  EXPECT_FALSE(m_micro.ReadCalibrationCurve((m_dir / "missing.txt").c_str(), 20.0, 20000.0, out.data()));
  EXPECT_FALSE(m_micro.ReadCalibrationCurve(m_dir.Write("empty.txt", "").c_str(), 20.0, 20000.0, out.data()));
  EXPECT_EQ(out[0], 7.0);
}

TEST_F(CalibrationCurve, ShippedExamplesCoverTheAudibleRange) {
  const std::string dir = PHONO_EXAMPLE_CALIB_DIR;
  m_prefs.SetString(dir.c_str(), "CalibFiles");
  ASSERT_EQ(m_micro.ScanCalibrationFiles(), 3);
  for (int i = 0; i < m_micro.Count(); ++i) {
    std::vector<double> out(ResponseCurve::kCorrectionSize);
    ASSERT_TRUE(m_micro.ReadCalibrationCurve(m_micro.Path(i).c_str(), 20.0, 20000.0, out.data()));
    ASSERT_TRUE(m_micro.LoadCorrection(i, 20.0, 20000.0));
    // Each shipped file has its point 0 at 20 Hz and its point 119 at 20 kHz.
    EXPECT_DOUBLE_EQ(m_graph->CalibrationPoints().LogFrequency(0), std::log10(20.0)) << m_micro.Name(i);
    EXPECT_DOUBLE_EQ(m_graph->CalibrationPoints().LogFrequency(119), std::log10(20000.0)) << m_micro.Name(i);
    for (double v : out)
      EXPECT_LT(std::fabs(v), 10.0);
  }
}
