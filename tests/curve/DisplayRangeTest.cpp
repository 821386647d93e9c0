/*
 * Tests CDisplayRange. ValidateRange returns 1 for a range it accepts unchanged and 0 after
 * correcting one, and it is repeated until it returns nonzero. StepPosition gives a frequency's
 * position on the step list, and BoxText its label in Hz or kHz.
 */
#include "curve/CDisplayRange.h"

#include <gtest/gtest.h>

namespace {

TEST(DisplayRange, ValidationCorrectsStoredRanges) {
  struct Case {
    double fMin, fMax;
    double wantMin, wantMax;
    int32_t result;
  };
  const Case cases[] = {
      {20, 20000, 20, 20000, 1},
      {100, 800, 80, 800, 0},
      {10, 19, 8, 80, 0},  // fMax snaps to the first step from 80 Hz up, then a decade
      {20, 5000, 20, 6000, 0},
      {20, 20000.5, 20, 20000, 0},
      {20, 30000, 20, 20000, 0},
      {20, 18, 20, 20000, 0},
      {0, 20000, 20, 20000, 0},
      {2500, 20000, 20, 20000, 0},
      {2000, 20000, 2000, 20000, 1},
      {25.3, 20000, 25.3, 20000, 1},
  };
  // The cases reset an fMax above 20000 or below fMin to 20000, and an fMin of 0 or 2500 to 20,
  // while fMin values of 2000 and 25.3 are kept.
  for (const Case& c : cases) {
    CDisplayRange range;
    range.m_fMin = c.fMin;
    range.m_fMax = c.fMax;
    // Validation runs until the range is stable, as the window's setters do.
    int32_t first = range.ValidateRange();
    // One correction can leave a range that needs another, as 10-19 does, so the loop ends only
    // when a call returns nonzero.
    while (range.ValidateRange() == 0) {
    }
    EXPECT_EQ(first, c.result) << c.fMin << "-" << c.fMax;
    EXPECT_DOUBLE_EQ(range.m_fMin, c.wantMin) << c.fMin << "-" << c.fMax;
    EXPECT_DOUBLE_EQ(range.m_fMax, c.wantMax) << c.fMin << "-" << c.fMax;
  }
}

TEST(DisplayRange, StepPositionAndBoxTexts) {
  EXPECT_EQ(CDisplayRange::StepPosition(2), 0);
  EXPECT_EQ(CDisplayRange::StepPosition(1400.0005), 17);
  EXPECT_EQ(CDisplayRange::StepPosition(25.3), 24);
  EXPECT_EQ(CDisplayRange::BoxText(20), "20 Hz");
  EXPECT_EQ(CDisplayRange::BoxText(1400), "1.4 kHz");
  EXPECT_EQ(CDisplayRange::BoxText(20000), "20 kHz");
  EXPECT_EQ(CDisplayRange::BoxText(12345.678), "12.3457 kHz");
}

}  // namespace
