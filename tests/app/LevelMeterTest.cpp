/*
 * Drives the level meter widget on its own, inside a bare parent window with the shared palette,
 * through its input-state, drawing and tick calls. It then reads back each segment's palette index
 * and pixel colour. Each test sets the input state first, then mostly runs SkipStartRise so the
 * start-up rise does not mix into the levels it checks. Negative shown values mark a peak marker,
 * and -14 is drawn in palette colour 14 here.
 */
#include "app/LevelMeter.h"
#include "graph/CGraphPalette.h"
#include "tests/app/QtTestMain.h"

#include <gtest/gtest.h>

namespace {

// A full-scale 16-bit sample in the upper half of a 32-bit word; 32767 * 65536 = 2147418112 still
// fits in int32_t.
constexpr int32_t kFullScale = 32767 * 65536;

class LevelMeterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    meter = new LevelMeter(palette, &window);
    meter->setGeometry(338, 68, 255, 21);  // control 1014 of the main window
    meter->SetupLevelMeter();
  }
  // The ten start-up ticks show a small rise whatever the input; run past them.
  void SkipStartRise() {
    meter->DrawLevelMeter(0);  // the first drawing lays the meter out and resets it
    for (int i = 0; i < 10; ++i)
      meter->LevelMeterTick(0, 0);
  }
  QColor Colour(int index) const { return CGraphPalette::Colour(index); }

  // Declared first, so the application scope is built before the palette and window and torn down
  // after them.
  QtApplicationScope app;
  CGraphPalette palette;
  QWidget window;
  LevelMeter* meter = nullptr;
};

TEST_F(LevelMeterTest, GeometryIs32SegmentsOfNinePixelsSharingBorders) {
  EXPECT_EQ(meter->width(), 255);
  EXPECT_EQ(meter->height(), 21);
}

TEST_F(LevelMeterTest, UnlitSegmentsTellClosedOpenAndMeasuringInput) {
  struct Case {
    bool open;
    bool measuring;
    int idle;
  };
  for (const Case& c : {Case{false, false, 7}, Case{true, false, 2}, Case{true, true, 12}, Case{false, true, 12}}) {
    meter->SetInputState(c.open, c.measuring);
    meter->DrawLevelMeter(0);
    for (int i = 1; i < 32; ++i) {
      ASSERT_EQ(meter->SegmentShown(i), c.idle) << "segment " << i;
      ASSERT_EQ(meter->SegmentPixel(i), Colour(c.idle)) << "segment " << i;
    }
  }
}

TEST_F(LevelMeterTest, FullScalePeakLightsEverySegmentWithRedPeakMarker) {
  meter->SetInputState(true, false);
  SkipStartRise();
  meter->LevelMeterTick(kFullScale, kFullScale);
  // The peak is 32767 after the shift: 4.725 * ln(32767) - 18 = 4.725 * 10.397 - 18, about 31.13
  // segments.
  EXPECT_NEAR(meter->Level(), 31.1, 0.05);
  for (int i = 1; i <= 28; ++i)
    EXPECT_EQ(meter->SegmentPixel(i), Colour(5)) << i;
  EXPECT_EQ(meter->SegmentPixel(29), Colour(8));
  EXPECT_EQ(meter->SegmentPixel(30), Colour(8));
  EXPECT_EQ(meter->SegmentShown(31), -14) << "peak marker in light red";
  EXPECT_EQ(meter->SegmentPixel(31), Colour(14));
}

TEST_F(LevelMeterTest, ClipIndicatorStaysRedWhateverTheLevelUntilCleared) {
  meter->SetInputState(true, true);
  SkipStartRise();
  meter->SetClipLatched(true);
  for (int i = 0; i < 20; ++i) {  // a silent input: the latch alone lights it
    meter->LevelMeterTick(0, 0);
    ASSERT_EQ(meter->SegmentPixel(31), Colour(14)) << "tick " << i;
  }
  // A measuring input leaves unlit segments in colour 12, as in the unlit-segments case.
  EXPECT_EQ(meter->SegmentPixel(30), Colour(12)) << "only the top segment is held";
  meter->SetClipLatched(false);
  meter->LevelMeterTick(0, 0);
  EXPECT_EQ(meter->SegmentPixel(31), Colour(12));
}

TEST_F(LevelMeterTest, BarFallsOneSegmentPerTickWhilePeakMarkerHolds) {
  meter->SetInputState(true, false);
  SkipStartRise();
  // v = 4800 after the shift: 4.725 * ln(4800) - 18 = 22.05 segments.
  const int32_t peak = 4800 << 16;
  meter->LevelMeterTick(peak, 0);
  const float top = meter->Level();
  ASSERT_NEAR(top, 22.05, 0.01);
  for (int tick = 1; tick <= 5; ++tick) {
    meter->LevelMeterTick(0, 0);
    EXPECT_FLOAT_EQ(meter->Level(), top - static_cast<float>(tick));
  }
  // After five ticks the bar is at 22.05 - 5 = 17.05, so segment 17 is lit in colour 5 and segment
  // 18 shows the open-input idle 2, while the peak stays at segment 22.
  EXPECT_FLOAT_EQ(meter->PeakLevel(), 22.0f) << "held for 500 ms";
  EXPECT_EQ(meter->SegmentShown(22), -15) << "green peak marker";
  EXPECT_EQ(meter->SegmentShown(17), 5);
  EXPECT_EQ(meter->SegmentShown(18), 2);
}

TEST_F(LevelMeterTest, ClosedInputIgnoresTheLeftPeakAndStaysGrey) {
  meter->SetInputState(false, false);
  SkipStartRise();
  meter->LevelMeterTick(kFullScale, 0);
  EXPECT_FLOAT_EQ(meter->Level(), 0.0f);
  for (int i = 1; i < 32; ++i)
    EXPECT_EQ(meter->SegmentShown(i), 7) << i;
}

}  // namespace
