/*
 * Checks CTraceFrame's scales, with columns on a log scale from 20 Hz to 20 kHz and rows from -30
 * to +20 dB. Also checks CTraceCurve's validation and its calibration files: reading with flat
 * extensions, refusing unusable files, and a written file that reads back unchanged.
 */
#include "common/CScriptedPrompt.h"
#include "tests/common/TempDir.h"
#include "tracer/CTraceCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

// Column 365 lies at 20 x 1000^(365/999) Hz, which is about 249.53.
TEST(TraceFrame, ScalesOfTheFrame) {
  EXPECT_EQ(CTraceFrame::ColumnFrequency(0), 20.0);
  EXPECT_EQ(CTraceFrame::ColumnFrequency(999), 20000.0);
  EXPECT_NEAR(CTraceFrame::ColumnFrequency(365), 249.53, 0.005);

  // Rows step 249 / 50 = 4.98 per dB up from -30 dB at row 0 and are rounded: 0 dB gives 30 x 4.98
  // = 149.4, so row 149. Levels beyond the range clamp, and NaN gives row 0.
  const std::pair<double, int> toRow[] = {{25.0, 249}, {-40.0, 0},  {0.0, 149}, {-10.0, 100},
                                          {10.0, 199}, {20.0, 249}, {-30.0, 0}, {NAN, 0}};
  for (const auto& [db, row] : toRow)
    EXPECT_EQ(CTraceFrame::DbToRow(db), row) << db;

  EXPECT_EQ(CTraceFrame::RowToDb(0), -30.0);
  EXPECT_EQ(CTraceFrame::RowToDb(249), 20.0);
  // RowToDb inverts the step: -30 + 50 x 50 / 249 = -19.96.
  EXPECT_NEAR(CTraceFrame::RowToDb(50), -19.96, 0.005);
  EXPECT_NEAR(CTraceFrame::RowToDb(150), 0.12, 0.005);
}

TEST(TraceCurve, ValidatesTheCurveBeforeDrawing) {
  struct Case {
    const char* name;
    int raisedColumns;
    int badRow;
    bool valid;
  };
  // Ten raised columns pass where nine fail, and a single row outside 0 to 249 fails even with 500
  // columns raised.
  const Case cases[] = {
      {"all rows 0", 0, 0, false},       {"9 columns above 0", 9, 0, false}, {"10 columns above 0", 10, 0, true},
      {"a row of 250", 500, 250, false}, {"a row of -1", 500, -1, false},
  };
  for (const Case& test : cases) {
    auto curve = std::make_unique<CTraceCurve>();
    for (int c = 0; c < test.raisedColumns; ++c)
      curve->m_rows[c] = 120;
    if (test.badRow != 0) curve->m_rows[999] = test.badRow;
    EXPECT_EQ(curve->IsCurveValid(), test.valid) << test.name;
  }
}

TEST(TraceCurve, ReadsPointsWithFlatExtensions) {
  TempDir dir;
  const std::string path = dir.Path("mic.txt");
  // A header line and CRLF endings must be tolerated. The level is linear in log frequency between
  // points and flat beyond them, so column 0 at 20 Hz reads -10 dB, which is row 100.
  TempDir::WriteFile(path, "Freq dB\r\n100 -10\r\n1000 0\r\n10000 10\r\n");
  auto curve = std::make_unique<CTraceCurve>();
  ASSERT_TRUE(curve->ReadCalibrationIntoChart(path.c_str()));
  for (int c = 0; c < kTraceColumns; ++c) {
    const double t = std::log10(CTraceFrame::ColumnFrequency(c));
    const double level = std::clamp(10.0 * (t - 3.0), -10.0, 10.0);
    ASSERT_EQ(curve->m_rows[c], CTraceFrame::DbToRow(level)) << c;
  }
  EXPECT_EQ(curve->m_rows[0], 100);
  EXPECT_EQ(curve->m_rows[999], 199);
}

TEST(TraceCurve, FilesWithoutPointsAndBadFilesAreRefused) {
  TempDir dir;
  TempDir::WriteFile(dir.Path("words.txt"), "no data here\n");
  TempDir::WriteFile(dir.Path("huge.txt"), std::string(128001, '\n'));
  TempDir::WriteFile(dir.Path("empty.txt"), "");
  auto curve = std::make_unique<CTraceCurve>();
  // The value 7 in column 0 shows whether any refused read touched the rows.
  curve->m_rows[0] = 7;
  for (const char* name : {"words.txt", "huge.txt", "empty.txt", "missing.txt"})
    EXPECT_FALSE(curve->ReadCalibrationIntoChart(dir.Path(name).c_str())) << name;
  EXPECT_EQ(curve->m_rows[0], 7) << "a failed read leaves the curve alone";
}

TEST(TraceCurve, WrittenFileReadsBackToTheSameRows) {
  TempDir dir;
  auto curve = std::make_unique<CTraceCurve>();
  for (int c = 0; c < kTraceColumns; ++c)
    curve->m_rows[c] = 120 + static_cast<int>(std::lround(60.0 * std::sin(c / 90.0)));
  int original[kTraceColumns];
  std::copy(std::begin(curve->m_rows), std::end(curve->m_rows), original);
  CScriptedPrompt prompt;
  const std::string path = dir.Path("round.txt");
  ASSERT_EQ(curve->WriteCalibrationFile(path.c_str(), prompt), 1);
  std::fill(std::begin(curve->m_rows), std::end(curve->m_rows), 0);
  ASSERT_TRUE(curve->ReadCalibrationIntoChart(path.c_str()));
  for (int c = 0; c < kTraceColumns; ++c)
    ASSERT_EQ(curve->m_rows[c], original[c]) << c;
}
