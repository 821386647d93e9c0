// Hand edits of a traced curve: what each edit leaves, sample by sample, on a
// small curve of eleven samples 0.1 apart whose y is 2 x (4 and 5 filled).
#include "tracer/anychart/CurveEdit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Sample i sits at x 0.1 i, y 0.2 i, and samples 4 and 5 are marked filled; when rising is false
// the same samples are stored from x 1.0 down to 0.0.
TracedCurve Line(bool rising = true) {
  TracedCurve curve;
  for (int k = 0; k <= 10; ++k) {
    const int i = rising ? k : 10 - k;
    curve.m_xPosition.push_back(0.1 * i);
    curve.m_yPosition.push_back(0.2 * i);
    curve.m_filled.push_back(i == 4 || i == 5);
  }
  return curve;
}

// Prints each sample as x:y with "f" after filled ones, each followed by a space, so a whole curve
// compares as one string.
std::string Describe(const TracedCurve& curve) {
  std::string text;
  for (std::size_t i = 0; i < curve.m_xPosition.size(); ++i) {
    char sample[64];
    std::snprintf(sample, sizeof sample, "%.2f:%.3f%s ", curve.m_xPosition[i], curve.m_yPosition[i],
                  curve.m_filled[i] ? "f" : "");
    text += sample;
  }
  return text;
}

TEST(CurveEdit, DraggingMovesThePointWholeAndItsNeighboursLessWithDistance) {
  // Sample 5 (x 0.5, y 1.0, filled) dragged to y 2.0 with a reach of 0.2.
  const TracedCurve dragged = CurveEdit::Dragged(Line(), 5, 2.0, 0.2);
  // The dragged sample moves by the full 1.0, the samples 0.1 away (x 0.4 and 0.6) by 0.5 to 1.3
  // and 1.7, and the samples 0.2 away (x 0.3 and 0.7) not at all.
  EXPECT_EQ(Describe(dragged),
            "0.00:0.000 0.10:0.200 0.20:0.400 0.30:0.600 0.40:1.300 0.50:2.000 0.60:1.700 0.70:1.400 0.80:1.600 "
            "0.90:1.800 1.00:2.000 ")
      << "only the samples within the reach move, and they are no longer filled";
}

TEST(CurveEdit, ErasingFillsAStretchInsideAndDropsOneAtAnEnd) {
  struct Case {
    const char* name;
    bool rising;
    double from, to;
    const char* expected;
  };
  // Inside, x 0.7 and 0.8 are redrawn straight between 1.2 at 0.6 and 1.8 at 0.9 as 1.4 and 1.6
  // and marked filled; a stretch reaching an end drops its samples whichever order from and to
  // come in, and on the falling curve the high-x end sits at the front of storage.
  const Case cases[] = {
      {"inside: a straight line, filled", true, 0.65, 0.85,
       "0.00:0.000 0.10:0.200 0.20:0.400 0.30:0.600 0.40:0.800f 0.50:1.000f 0.60:1.200 0.70:1.400f 0.80:1.600f "
       "0.90:1.800 1.00:2.000 "},
      {"at the start, given backwards", true, 0.25, -1.0,
       "0.30:0.600 0.40:0.800f 0.50:1.000f 0.60:1.200 0.70:5.000 0.80:1.600 0.90:1.800 1.00:2.000 "},
      {"at the end of a curve traced right to left", false, 0.75, 2.0,
       "0.70:5.000 0.60:1.200 0.50:1.000f 0.40:0.800f 0.30:0.600 0.20:0.400 0.10:0.200 0.00:0.000 "},
      {"between two samples: nothing", true, 0.31, 0.39,
       "0.00:0.000 0.10:0.200 0.20:0.400 0.30:0.600 0.40:0.800f 0.50:1.000f 0.60:1.200 0.70:5.000 0.80:1.600 "
       "0.90:1.800 1.00:2.000 "},
  };
  for (const Case& test : cases) {
    TracedCurve curve = Line(test.rising);
    // A dent at x 0.7, so that a refill shows it took the values on both sides.
    curve.m_yPosition[test.rising ? 7 : 3] = 5.0;
    CurveEdit::Erase(curve, test.from, test.to);
    EXPECT_EQ(Describe(curve), test.expected) << test.name;
  }
}

TEST(CurveEdit, RedrawingReplacesTheStretchUnderTheStrokeAndGrowsTheCurve) {
  using P = CurveEdit::Point;
  struct Case {
    const char* name;
    std::vector<P> stroke;
    const char* expected;
  };
  // Samples under the stroke take its y by straight interpolation: x 0.4 lies 0.22 of 0.3 along
  // from 0.62, giving 3 × 0.22/0.3 = 2.2; the second case adds x 1.1 to 1.3 at the spacing 0.1
  // given to Redraw; in the third only x 0.3 lies under the last segment, halfway from 0.35 to
  // 0.25, giving 2.0.
  const Case cases[] = {
      {"over the filled stretch, drawn right to left",
       {{0.62, 0.0}, {0.32, 3.0}},
       "0.00:0.000 0.10:0.200 0.20:0.400 0.30:0.600 0.40:2.200 0.50:1.200 0.60:0.200 0.70:1.400 0.80:1.600 "
       "0.90:1.800 1.00:2.000 "},
      {"past the end, on the curve's spacing",
       {{0.85, 1.0}, {1.3, 1.0}},
       "0.00:0.000 0.10:0.200 0.20:0.400 0.30:0.600 0.40:0.800f 0.50:1.000f 0.60:1.200 0.70:1.400 0.80:1.600 "
       "0.90:1.000 1.00:1.000 1.10:1.000 1.20:1.000 1.30:1.000 "},
      {"back on itself: the last pass counts",
       {{0.15, 0.0}, {0.35, 0.0}, {0.25, 4.0}},
       "0.00:0.000 0.10:0.200 0.20:0.000 0.30:2.000 0.40:0.800f 0.50:1.000f 0.60:1.200 0.70:1.400 0.80:1.600 "
       "0.90:1.800 1.00:2.000 "},
  };
  for (const Case& test : cases) {
    TracedCurve curve = Line();
    CurveEdit::Redraw(curve, test.stroke, 0.1);
    EXPECT_EQ(Describe(curve), test.expected) << test.name;
  }
}

TEST(CurveEdit, TheNearestSampleIsFoundInPicturePixelsWithinTheReach) {
  const TracedCurve curve = Line();
  // 100 pixels per x unit and 10 per y unit: x differences count ten times more.
  EXPECT_EQ(CurveEdit::Nearest(curve, {0.31, 0.9}, 100.0, 10.0, 5.0), 3);
  // Samples 3 and 4 are each 5 pixels away in x alone, already beyond the reach of 4.
  EXPECT_EQ(CurveEdit::Nearest(curve, {0.35, 0.7}, 100.0, 10.0, 4.0), -1) << "5 pixels from both neighbours";
  // An empty curve has no sample to return.
  EXPECT_EQ(CurveEdit::Nearest(TracedCurve{}, {0.0, 0.0}, 100.0, 10.0, 5.0), -1);
}

}  // namespace
