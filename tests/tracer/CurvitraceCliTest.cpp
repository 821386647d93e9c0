// curvitrace-cli as a user runs it: its outputs, refusals and exit status.
#include "tests/common/TempDir.h"
#include "tests/tracer/CliRunner.h"
#include "tracer/CTraceFrame.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {
// A calibration file in frequency-level lines, placed where the tool is told to write, to check
// that it is kept unless --overwrite is given.
constexpr const char* kForeign = "20 -2.1\n1000 0.5\n20000 1.2\n";

// Rows 90 to 150 counted from the bottom, one full swing every 2π × 120, about 754 columns.
int Wave(int c) { return 120 + static_cast<int>(std::lround(30.0 * std::sin(c / 120.0))); }

// A 1000 x 250 capture of a chart: paper, a grid and a blue curve three pixels thick.
std::string WriteCapture(const TempDir& dir, int width = kTraceColumns) {
  QImage capture(width, kTraceRows, QImage::Format_RGB32);
  capture.fill(qRgb(255, 245, 220));
  // kTopRow - row turns a row counted from the chart's bottom into a QImage y counted from the
  // top, so the grey grid lies every 50 rows upward and the curve covers rows Wave(c) - 1 to
  // Wave(c) + 1.
  for (int row = 0; row < kTraceRows; row += 50)
    for (int x = 0; x < width; ++x)
      capture.setPixel(x, kTopRow - row, qRgb(170, 170, 170));
  for (int c = 0; c < width; ++c)
    for (int r = Wave(c) - 1; r <= Wave(c) + 1; ++r)
      capture.setPixel(c, kTopRow - r, qRgb(0, 0, 240));
  const std::string path = dir.Path("capture.png");
  capture.save(QString::fromStdString(path));
  return path;
}
}  // namespace

TEST(CurvitraceCli, ExtractsACaptureAndRendersTheFileItWrote) {
  TempDir dir;
  const std::string capture = WriteCapture(dir);
  // (cli) The calibration file is written under exactly the name given: a .txt name.
  const auto extracted = CliRunner::Tracer(
      {"extract", capture, "-o", dir.Path("mic.txt"), "--rows", dir.Path("rows.csv"), "--png", dir.Path("chart.png")});
  ASSERT_EQ(extracted.m_status, 0) << extracted.m_stderr;
  EXPECT_TRUE(TempDir::Exists(dir.Path("mic.txt")));
  // The rows file must hold one value per column, each within a row of Wave despite the grid under
  // the curve.
  const auto rows = CliRunner::ReadColumnValues(dir.Path("rows.csv"));
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(kTraceColumns));
  for (int c = 0; c < kTraceColumns; ++c)
    ASSERT_NEAR(rows[c], Wave(c), 1) << c;
  // The rendered chart is 1065 x 306, larger than the 1000 x 250 trace area.
  EXPECT_EQ(QImage(QString::fromStdString(dir.Path("chart.png"))).size(), QSize(1065, 306));

  const auto rendered =
      CliRunner::Tracer({"render", dir.Path("mic.txt"), "-o", dir.Path("render.bmp"), "--rows", dir.Path("back.csv")});
  ASSERT_EQ(rendered.m_status, 0) << rendered.m_stderr;
  // Rendering the written file must give back exactly the rows that extraction produced.
  EXPECT_EQ(CliRunner::ReadColumnValues(dir.Path("back.csv")), rows);
  EXPECT_EQ(QImage(QString::fromStdString(dir.Path("render.bmp"))).size(), QSize(1065, 306));
}

TEST(CurvitraceCli, FailuresReportTheMessageAndStatusThree) {
  TempDir dir;
  TempDir::WriteFile(dir.Path("notes.png"), "not a picture");
  // A blank picture one column wider than the trace area decodes, but shows no curve.
  QImage blank(1001, 250, QImage::Format_RGB32);
  blank.fill(Qt::white);
  blank.save(QString::fromStdString(dir.Path("wide.png")));
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  // Failures of the input or output files give status 3 and a sentence on stderr; malformed use,
  // such as a box of three values or an unknown command, gives status 2.
  const Case cases[] = {
      {{"extract", dir.Path("notes.png"), "-o", dir.Path("a.txt")},
       "Cannot open the picture: " + dir.Path("notes.png") + " is not a picture in a format read here ("},
      {{"extract", dir.Path("wide.png"), "-o", dir.Path("a.txt")},
       "No curve found in the picture's plot area: a sharper picture with more contrast between the curve and the "
       "background may help"},
      // (cli) Files are checked before the work, the reason in words.
      {{"render", dir.Path("missing.txt"), "-o", dir.Path("a.png")},
       "cannot read " + dir.Path("missing.txt") + ": No such file or directory"},
      {{"extract", WriteCapture(dir), "-o", dir.Path("no-dir/a.txt")},
       "cannot write " + dir.Path("no-dir/a.txt") + ": No such file or directory"},
  };
  for (const Case& test : cases) {
    const auto result = CliRunner::Tracer(test.arguments);
    EXPECT_EQ(result.m_status, 3) << test.message;
    EXPECT_NE(result.m_stderr.find(test.message), std::string::npos) << result.m_stderr;
  }
  // None of the failures leaves a.txt behind.
  EXPECT_FALSE(TempDir::Exists(dir.Path("a.txt")));
  EXPECT_EQ(CliRunner::Tracer({"extract", WriteCapture(dir), "--box", "1,2,3", "-o", dir.Path("a.txt")}).m_status, 2);
  EXPECT_EQ(CliRunner::Tracer({"trace"}).m_status, 2);
}

TEST(CurvitraceCli, ForeignCalibrationFileIsKeptUnlessOverwriteIsGiven) {
  TempDir dir;
  const std::string capture = WriteCapture(dir);
  const std::string target = dir.Path("maker.txt");
  TempDir::WriteFile(target, kForeign);

  // Without --overwrite the existing file is refused with status 3 and left byte for byte as it
  // was.
  const auto kept = CliRunner::Tracer({"extract", capture, "-o", target});
  EXPECT_EQ(kept.m_status, 3);
  EXPECT_NE(kept.m_stderr.find("The Calibration file \"maker.txt\" already exists."), std::string::npos);
  EXPECT_EQ(TempDir::ReadFile(target), kForeign);

  const auto replaced = CliRunner::Tracer({"extract", capture, "-o", target, "--overwrite"});
  EXPECT_EQ(replaced.m_status, 0) << replaced.m_stderr;
  EXPECT_NE(TempDir::ReadFile(target), kForeign);
  // The tool's own file starts with its 20 Hz line written to four decimals.
  EXPECT_EQ(TempDir::ReadFile(target).substr(0, 7), "20.0000");
}
