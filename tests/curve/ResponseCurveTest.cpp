// The response curve: appending with the correction switched on or off, the
// single end notification, emptiness, reset and smoothing.
#include <gtest/gtest.h>

#include <memory>

#include "curve/ResponseCurve.h"

namespace {

// Builds calibration points with the same level at 20 Hz and 20 kHz, so the correction is that
// level across the whole range.
CCalibrationPoints Flat(double level) { return CCalibrationPoints::FromPoints({{20.0, level}, {20000.0, level}}); }

// Counters that the curve's two notification callbacks increment through the void pointer passed
// to SetNotifications.
struct CCounts {
  int m_added = 0;
  int m_full = 0;
};

class ResponseCurveTest : public ::testing::Test {
 protected:
  std::unique_ptr<ResponseCurve> m_graph = std::make_unique<ResponseCurve>();
  CCounts m_counts;

  void SetUp() override {
    // The first callback counts stored points, the second the end of a measurement.
    m_graph->SetNotifications(
        &m_counts, [](void* c) { ++static_cast<CCounts*>(c)->m_added; },
        [](void* c) { ++static_cast<CCounts*>(c)->m_full; });
  }
};

TEST_F(ResponseCurveTest, StartsEmpty) {
  EXPECT_EQ(m_graph->PointCount(), 0);
  for (int32_t i = 0; i < ResponseCurve::kCurveSize; ++i) {
    // -200.0 marks a slot that holds no measured point.
    ASSERT_EQ(m_graph->RawPoint(i), -200.0);
  }
  EXPECT_FALSE(m_graph->HasData());
  EXPECT_FALSE(m_graph->CorrectionActive());
}

TEST_F(ResponseCurveTest, CorrectionSubtractedOnlyWhileSwitchedOn) {
  struct Case {
    bool active;
    double stored;
  } const cases[] = {{true, -13.5}, {false, -10.0}};
  for (const Case& c : cases) {
    m_graph->ResetCurve();
    m_graph->SetCalibration(Flat(3.5), 20.0, 20000.0);
    m_graph->SetCorrectionActive(c.active);
    m_graph->AddPoint(-10.0);
    // With correction on, the flat calibration is subtracted: -10 - 3.5 = -13.5; with it off,
    // Level equals the raw value.
    EXPECT_EQ(m_graph->Level(0), c.stored) << c.active;
    EXPECT_EQ(m_graph->RawPoint(0), -10.0) << "kept as measured";
  }
}

TEST_F(ResponseCurveTest, The1002ndPointEndsTheCurveOnce) {
  for (int k = 0; k < 1001; ++k) {
    m_graph->AddPoint(-k / 100.0);
  }
  EXPECT_EQ(m_graph->PointCount(), 1001);
  EXPECT_EQ(m_counts.m_added, 1001);
  EXPECT_EQ(m_counts.m_full, 0);
  // The 1002nd point fires the full callback instead of the added one and is not stored, and later
  // points change neither count.
  m_graph->AddPoint(5.0);
  m_graph->AddPoint(6.0);
  EXPECT_EQ(m_counts.m_full, 1);
  EXPECT_EQ(m_counts.m_added, 1001);
  EXPECT_TRUE(m_graph->MeasurementEnded());
  EXPECT_EQ(m_graph->RawPoint(1000), -10.0);
  EXPECT_EQ(m_graph->RawPoint(1001), -200.0);
  // A new measurement: the main window clears the flag, the curve is reset.
  m_graph->ResetCurve();
  // After the reset and the cleared flag, another 1002 points end the curve again, raising the
  // full count to 2.
  m_graph->ClearMeasurementEnded();
  for (int k = 0; k < 1002; ++k) {
    m_graph->AddPoint(-1.0);
  }
  EXPECT_EQ(m_counts.m_full, 2);
}

TEST_F(ResponseCurveTest, HasDataNeedsAPointAboveMinus90) {
  // -90 itself and lower values are not data; a point must lie strictly above -90.
  m_graph->AddPoint(-90.0);
  m_graph->AddPoint(-150.0);
  EXPECT_FALSE(m_graph->HasData());
  m_graph->AddPoint(-89.99);
  EXPECT_TRUE(m_graph->HasData());
  m_graph->ResetCurve();
  EXPECT_FALSE(m_graph->HasData());
  EXPECT_EQ(m_graph->PointCount(), 0);
}

TEST_F(ResponseCurveTest, SmoothingKeepsLevelsAndSpreadsAPeakSymmetrically) {
  for (int k = 0; k < 1001; ++k) {
    m_graph->AddPoint(k == 500 ? -10.0 : -40.0);
  }
  m_graph->Smooth();
  double sum = 0.0;
  for (int32_t k = 0; k < ResponseCurve::kKernelSize; ++k) {
    sum += m_graph->KernelWeight(k);
  }
  EXPECT_NEAR(sum, 1.0, 1e-15);
  // Index 7 is the kernel's centre, since seven weights lie symmetrically on each side, and its
  // weight is divided by the sum of the raw weights.
  EXPECT_NEAR(m_graph->KernelWeight(7), 0.137987256 / 1.1709154699, 1e-10);
  EXPECT_NEAR(m_graph->SmoothedLevel(0), -40.0, 1e-12);  // ends extended
  EXPECT_NEAR(m_graph->SmoothedLevel(1000), -40.0, 1e-12);
  // The single peak, 30 above the background, adds 30 times the centre weight at 500 and spreads
  // equally over seven points on each side; 492 lies beyond its reach.
  EXPECT_NEAR(m_graph->SmoothedLevel(500), -40.0 + 30.0 * m_graph->KernelWeight(7), 1e-12);
  for (int d = 1; d <= 7; ++d) {
    EXPECT_NEAR(m_graph->SmoothedLevel(500 - d), m_graph->SmoothedLevel(500 + d), 1e-12);
  }
  EXPECT_NEAR(m_graph->SmoothedLevel(492), -40.0, 1e-12);
  EXPECT_EQ(m_graph->SmoothedLevel(1005), 0.0);  // beyond the curve: untouched
}

}  // namespace
