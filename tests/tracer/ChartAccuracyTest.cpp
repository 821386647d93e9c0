// Charts drawn by matplotlib from known curves, traced by curvitrace-cli
// through --box, and the written file read back by Phonometrica's reader.
#include "calibration/MicrophoneCalibrations.h"
#include "curve/ResponseCurve.h"
#include "tests/common/TempDir.h"
#include "tests/tracer/CliRunner.h"
#include "tracer/CTraceFrame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {
// The accuracy is judged from 30 Hz to 15 kHz.
int FirstJudgedColumn() { return static_cast<int>(std::ceil(999.0 * std::log10(30.0 / 20.0) / 3.0)); }
int LastJudgedColumn() { return static_cast<int>(std::floor(999.0 * std::log10(15000.0 / 20.0) / 3.0)); }

struct Traced {
  CliRunner::Result m_run;
  std::vector<double> m_rows;
  std::vector<double> m_truth;
};

Traced Trace(const TempDir& dir, const std::string& name) {
  Traced traced;
  const std::string box = CliRunner::MakeChart(name, dir.Root());
  EXPECT_FALSE(box.empty()) << "matplotlib could not draw " << name;
  traced.m_run = CliRunner::Tracer({"extract", dir.Path(name + ".png"), "--box", box, "-o", dir.Path(name + ".txt"),
                                    "--rows", dir.Path(name + ".csv"), "--png", dir.Path(name + ".chart.png")});
  traced.m_rows = CliRunner::ReadColumnValues(dir.Path(name + ".csv"));
  traced.m_truth = CliRunner::ReadColumnValues(dir.Path(name + ".truth.csv"));
  return traced;
}
}  // namespace

TEST(ChartAccuracy, SmoothCurvesOfTwoToThreePixelsAreRecoveredWithinOneDecibel) {
  struct Case {
    const char* name;
    double rmsLimit;  // only where the grid is light
  };
  const Case cases[] = {
      {"light_2px", 0.3},
      {"light_3px", 0.3},
      {"light_2px_small", 0.3},
      {"dark_3px", 1.0},
  };
  TempDir dir;
  for (const Case& test : cases) {
    const Traced traced = Trace(dir, test.name);
    ASSERT_EQ(traced.m_run.m_status, 0) << test.name << ": " << traced.m_run.m_stderr;
    ASSERT_EQ(traced.m_rows.size(), static_cast<std::size_t>(kTraceColumns)) << test.name;
    ASSERT_EQ(traced.m_truth.size(), static_cast<std::size_t>(kTraceColumns)) << test.name;
    double squares = 0.0;
    int count = 0;
    for (int c = FirstJudgedColumn(); c <= LastJudgedColumn(); ++c) {
      const double error = CTraceFrame::RowToDb(static_cast<int>(traced.m_rows[c])) - traced.m_truth[c];
      EXPECT_LE(std::fabs(error), 1.0) << test.name << " column " << c;
      squares += error * error;
      ++count;
    }
    const double rms = std::sqrt(squares / count);
    EXPECT_LE(rms, test.rmsLimit) << test.name;
    std::printf("%s: %.3f dB RMS\n", test.name, rms);
    EXPECT_TRUE(TempDir::Exists(dir.Path(std::string(test.name) + ".chart.png"))) << test.name;
  }
}

TEST(ChartAccuracy, ThinLineAlongADarkGridIsBeyondTheMethodButHandledCleanly) {
  // A 1.5-pixel line lying on a black 0 dB grid line is cleared with the
  // grid; the extraction then fails or traces something else, but it never
  // leaves a half-written file behind.
  TempDir dir;
  const Traced traced = Trace(dir, "dark_1_5px_on_grid");
  ASSERT_TRUE(traced.m_run.m_status == 0 || traced.m_run.m_status == 3) << traced.m_run.m_stderr;
  if (traced.m_run.m_status == 3) {
    EXPECT_FALSE(TempDir::Exists(dir.Path("dark_1_5px_on_grid.txt")));
  }
}

TEST(ChartAccuracy, PhonometricaReadsTheWrittenFileToTheTracedLevels) {
  TempDir dir;
  const Traced traced = Trace(dir, "light_2px");
  ASSERT_EQ(traced.m_run.m_status, 0) << traced.m_run.m_stderr;
  ASSERT_EQ(traced.m_rows.size(), static_cast<std::size_t>(kTraceColumns));

  auto graph = std::make_unique<ResponseCurve>();
  MicrophoneCalibrations reader;
  reader.Attach(nullptr, graph.get(), nullptr);
  double correction[ResponseCurve::kCorrectionSize] = {};
  ASSERT_TRUE(reader.ReadCalibrationCurve(dir.Path("light_2px.txt").c_str(), 20.0, 20000.0, correction));
  for (int c = 0; c < kTraceColumns; ++c)
    EXPECT_NEAR(correction[c], CTraceFrame::RowToDb(static_cast<int>(traced.m_rows[c])), 0.2) << c;
}

TEST(ChartAccuracy, DarkLinesAcrossTheCurveAtBothEndsKeepItWithinHalfADecibelEverywhere) {
  // The frame on 20 Hz and 20 kHz and dark lines at 21, 25, 31.5 Hz, 16 and
  // 19 kHz hide the curve in their columns: those are filled from the columns
  // around them, never from the chart's bottom, and the filling is said.
  TempDir dir;
  const Traced traced = Trace(dir, "frame_and_lines_at_ends");
  ASSERT_EQ(traced.m_run.m_status, 0) << traced.m_run.m_stderr;
  ASSERT_EQ(traced.m_rows.size(), static_cast<std::size_t>(kTraceColumns));
  for (int c = 0; c < kTraceColumns; ++c)
    EXPECT_NEAR(CTraceFrame::RowToDb(static_cast<int>(traced.m_rows[c])), traced.m_truth[c], 0.5) << "column " << c;
  EXPECT_NE(traced.m_run.m_stderr.find("columns showed no curve (under the frame, grid lines or labels) and were "
                                       "filled from their neighbours\n"),
            std::string::npos)
      << traced.m_run.m_stderr;
}
