#include "tests/tracer/SyntheticCapture.h"
#include "tracer/CCurveExtractor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace {
int Flat100(int) { return 100; }
// Never flat for long, so none of its rows counts as a horizontal line.
int Wave(int c) { return 100 + static_cast<int>(std::lround(10.0 * std::sin(c / 80.0))); }

struct Extraction {
  std::unique_ptr<CCurveExtractor> m_extractor = std::make_unique<CCurveExtractor>();
  int m_rows[kTraceColumns] = {};

  bool Run(const SyntheticCapture& capture) { return m_extractor->ExtractCurve(capture.m_bitmap, m_rows); }

  void ExpectFlat(int row) const {
    for (int c = 0; c < kTraceColumns; ++c)
      ASSERT_EQ(m_rows[c], row) << "column " << c;
  }

  void ExpectWave() const {
    for (int c = 0; c < kTraceColumns; ++c)
      ASSERT_NEAR(m_rows[c], Wave(c), 1) << "column " << c;
  }
};

}  // namespace

TEST(CurveExtractor, RefusesCapturesOfTheWrongShape) {
  struct Case {
    const char* name;
    int width, height, bits;
    std::size_t pixels;
  };
  const std::size_t full = static_cast<std::size_t>(kTraceColumns) * kTraceRows;
  const Case cases[] = {
      {"251 rows", 1000, 251, 32, 1000 * 251},
      {"1001 columns", 1001, 250, 32, 1001 * 250},
      {"24 bits", 1000, 250, 24, full},
      {"no pixel storage", 1000, 250, 32, 0},
      {"storage shorter than the size", 1000, 250, 32, full - 1},
  };
  for (const Case& test : cases) {
    SyntheticCapture capture;
    capture.Curve(0, kTraceColumns - 1, Flat100);
    capture.m_bitmap.m_width = test.width;
    capture.m_bitmap.m_height = test.height;
    capture.m_bitmap.m_bitsPerPixel = test.bits;
    capture.m_bitmap.m_pixels.resize(test.pixels, SyntheticCapture::kWhite);
    Extraction extraction;
    EXPECT_FALSE(extraction.Run(capture)) << test.name;
  }
}

TEST(CurveExtractor, BlankCaptureFails) {
  for (std::uint32_t ground : {SyntheticCapture::kWhite, SyntheticCapture::kPaper}) {
    SyntheticCapture capture;
    capture.Fill(0, kTraceColumns - 1, 0, kTopRow, ground);
    Extraction extraction;
    EXPECT_FALSE(extraction.Run(capture)) << ground;
  }
}

TEST(CurveExtractor, TracesOneRowBelowTheUpperEdgeOfAFlatCurve) {
  // Clutter that the vertical-line step clears leaves the curve alone.
  struct Case {
    const char* name;
    void (*paint)(SyntheticCapture&);
  };
  const Case cases[] = {
      {"clean", [](SyntheticCapture&) {}},
      {"vertical grid line 3 pixels wide", [](SyntheticCapture& c) { c.VerticalLine(600, 3); }},
      {"label across 250 Hz", [](SyntheticCapture& c) { c.Fill(355, 375, 150, 195, SyntheticCapture::kBlack); }},
  };
  for (const Case& test : cases) {
    SyntheticCapture capture;
    test.paint(capture);
    capture.Curve(0, kTraceColumns - 1, Flat100);
    Extraction extraction;
    ASSERT_TRUE(extraction.Run(capture)) << test.name;
    extraction.ExpectFlat(100);
  }
}

TEST(CurveExtractor, ClearsAGridOfMoreThanTwoHorizontalLines) {
  SyntheticCapture capture;
  for (int row : {30, 60, 150, 200, 230})
    capture.HorizontalLine(row, 2);
  // Lines in the chart view's own decade colour are background, not ink.
  capture.HorizontalLine(240, 3, SyntheticCapture::kDecadeLine);
  capture.Curve(0, kTraceColumns - 1, Wave);
  Extraction extraction;
  ASSERT_TRUE(extraction.Run(capture));
  extraction.ExpectWave();
}

TEST(CurveExtractor, KeepsOneOrTwoHorizontalLines) {
  for (int lines : {1, 2}) {
    SyntheticCapture capture;
    capture.HorizontalLine(200, 2);
    if (lines == 2) capture.HorizontalLine(30, 2);
    capture.Curve(0, kTraceColumns - 1, Wave);
    Extraction extraction;
    ASSERT_TRUE(extraction.Run(capture)) << lines;
    // The kept line lies above the curve, so it is what gets traced.
    extraction.ExpectFlat(200);
  }
}

TEST(CurveExtractor, FailsWhenColumn365KeepsMoreThan40InkEntries) {
  // A dark band makes the average column so full that the label's columns
  // stay under the vertical-line limit and survive to the check.
  SyntheticCapture capture;
  capture.Fill(0, kTraceColumns - 1, 50, 85, SyntheticCapture::kBlack);
  capture.Fill(355, 375, 150, 157, SyntheticCapture::kBlack);
  Extraction extraction;
  EXPECT_FALSE(extraction.Run(capture));

  SyntheticCapture narrower;
  narrower.Fill(0, kTraceColumns - 1, 50, 85, SyntheticCapture::kBlack);
  narrower.Fill(355, 375, 150, 153, SyntheticCapture::kBlack);
  EXPECT_TRUE(extraction.Run(narrower)) << "40 entries are still accepted";
}

TEST(CurveExtractor, HigherOfTwoCurvesWins) {
  SyntheticCapture capture;
  capture.Curve(0, kTraceColumns - 1, [](int) { return 80; });
  capture.Curve(
      0, kTraceColumns - 1, [](int) { return 160; }, SyntheticCapture::kBlack);
  Extraction extraction;
  ASSERT_TRUE(extraction.Run(capture));
  extraction.ExpectFlat(160);
}

TEST(CurveExtractor, CurveStartingAt300HzIsRepairedFromTheHighEnd) {
  // 300 Hz is column 392; the curve climbs one row every ten columns.
  SyntheticCapture capture;
  capture.Curve(392, kTraceColumns - 1, [](int c) { return 120 + (c - 392) / 10; });
  Extraction extraction;
  ASSERT_TRUE(extraction.Run(capture));
  // Below 300 Hz the slope of the last traced columns is continued.
  EXPECT_NEAR(extraction.m_rows[0], 81, 1);
  EXPECT_NEAR(extraction.m_rows[200], 101, 1);
  EXPECT_NEAR(extraction.m_rows[500], 130, 1);
  EXPECT_NEAR(extraction.m_rows[kTraceColumns - 1], 180, 1);
}

TEST(CurveExtractor, BridgesAGapWithTheSmallerCandidateSlope) {
  CCurveExtractor::WorkArray work = {};
  for (int c = 0; c < kTraceColumns; ++c)
    work[kWorkMargin + c] = c < 400 ? 100 : (c < 430 ? 0 : 110);
  auto extractor = std::make_unique<CCurveExtractor>();
  ASSERT_TRUE(extractor->FillTraceGaps(work));

  // The gap is 30 columns; slopes 10/32 and 10/33 compete, 10/33 is smaller.
  const int lastBefore = kWorkMargin + 399;
  for (int l = 1; l <= 32; ++l)
    EXPECT_EQ(work[lastBefore - 1 + l], static_cast<int>(std::round(100 + l * (10.0 / 33.0)))) << l;
  EXPECT_EQ(work[lastBefore + 7], 102) << "10/32 would give 103 here";
  // Left of the start the curve is continued flat down to index 10; the
  // margin beyond column 999 follows the last ten columns.
  for (int i = 10; i < lastBefore; ++i)
    ASSERT_EQ(work[i], 100) << i;
  for (int i = 0; i < 10; ++i)
    ASSERT_EQ(work[i], 0) << i;
  for (int i = lastBefore + 32; i <= 1037; ++i)
    ASSERT_EQ(work[i], 110) << i;
}

TEST(CurveExtractor, KernelIsNormalisedAndSymmetric) {
  auto extractor = std::make_unique<CCurveExtractor>();
  extractor->BuildSmoothingKernel();
  const double* kernel = extractor->Kernel();
  double sum = 0.0;
  for (int t = 0; t < kKernelTaps; ++t) {
    sum += kernel[t];
    EXPECT_EQ(kernel[t], kernel[kKernelTaps - 1 - t]);
  }
  EXPECT_NEAR(sum, 1.0, 1e-12);
  EXPECT_NEAR(kernel[7], 0.117846, 1e-6);
}

TEST(CurveExtractor, ColumnsHiddenByLinesNearTheEndsAreFilledFromTheirNeighboursNeverFromTheBottom) {
  // The frame on the first and last columns and dark lines just inside it
  // leave no curve in their columns; the last jump before the curve settles
  // then leads into such a column. Every column stays on the curve.
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> lines;  // first column, width
    int hidden;
  };
  const Case cases[] = {
      {"frame and lines at the low end", {{0, 1}, {2, 2}, {16, 2}, {27, 1}, {38, 1}}, 7},
      {"frame and lines at both ends", {{0, 2}, {5, 3}, {17, 2}, {980, 2}, {992, 3}, {998, 2}}, 14},
  };
  for (const Case& test : cases) {
    SyntheticCapture capture;
    capture.Curve(0, kTraceColumns - 1, Wave);
    for (const auto& [column, width] : test.lines)
      capture.Fill(column, column + width - 1, 0, kTopRow, SyntheticCapture::kBlack);
    Extraction extraction;
    ASSERT_TRUE(extraction.Run(capture)) << test.name;
    extraction.ExpectWave();
    EXPECT_EQ(extraction.m_extractor->HiddenColumns(), test.hidden) << test.name;
  }
}
