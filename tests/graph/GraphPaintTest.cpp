// The response graph drawn into its off-screen image: frame, labels, curve heights,
// pen lifts, resampled display, cursor read-out, caption, fonts.

#include "common/CUtil.h"
#include "graph/CGraphPainter.h"
#include "tests/graph/GraphTestSupport.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>

using namespace graphtest;

namespace {

const QColor kBlack(0, 0, 0);
const QColor kBackground(255, 245, 220);
const QColor kOutline(128, 128, 128);
const QColor kMajor(240, 60, 240);
const QColor kMinor(255, 160, 240);
const QColor kCurve(255, 0, 0);
const QColor kCursor(0, 0, 240);
const QColor kCaption(100, 120, 250);

// Left edge of the plot area; column i of the curve ends at x = 33 + i.
constexpr int kLeft = 33;

int HeightOf(double level) { return std::max(426 + static_cast<int>(std::round(4.5 * level)), 22); }

class GraphPaint : public ::testing::Test {
 protected:
  const QImage& Draw(const CGraphView& view = FullRange()) {
    EXPECT_TRUE(m_painter.Paint(view));
    return m_painter.Image();
  }

  AppGuard m_app;  // the fonts need the application first
  ResponseCurve m_graph;
  CGraphPainter m_painter{m_graph};
};

TEST_F(GraphPaint, FullRangeFrameLinesAndColours) {
  const QImage& image = Draw();
  ASSERT_EQ(image.size(), QSize(kWidth, kHeight));
  ASSERT_EQ(image.format(), QImage::Format_RGB32);
  EXPECT_EQ(image.pixelColor(0, 0), kOutline);
  EXPECT_EQ(image.pixelColor(kWidth - 1, kHeight - 1), kOutline);
  EXPECT_EQ(At(image, 600, 300), kBackground);

  // Frequency axis 33..1048 at v = 22, its end point left out; arrowhead.
  for (int x : {33, 500, 1048})
    EXPECT_EQ(At(image, x, 22), kBlack) << x;
  EXPECT_NE(At(image, 1049, 22), kBlack);
  EXPECT_EQ(At(image, 1046, 21), kBlack);
  EXPECT_NE(At(image, 1047, 21), kBlack);
  EXPECT_EQ(At(image, 1044, 24), kBlack);
  // Level axis 22..440 at x = 33; arrowhead.
  EXPECT_EQ(At(image, 33, 440), kBlack);
  EXPECT_NE(At(image, 33, 441), kBlack);
  EXPECT_EQ(At(image, 32, 438), kBlack);
  EXPECT_EQ(At(image, 35, 436), kBlack);
  EXPECT_NE(At(image, 35, 437), kBlack);

  // Decade starts 20, 200, 2000, 20000: long ticks, and decade lines past the first.
  for (int x : {33, 366, 700, 1033}) {
    EXPECT_EQ(At(image, x, 17), kBlack) << x;
    EXPECT_NE(At(image, x, 16), kBlack) << x;
  }
  for (int x : {366, 700, 1033}) {
    EXPECT_EQ(At(image, x, 23), kMajor) << x;
    EXPECT_EQ(At(image, x, 31), kMajor) << x;  // over a minor grid row
    EXPECT_EQ(At(image, x, 426), kMajor) << x;
    EXPECT_NE(At(image, x, 427 + 1), kMajor) << x;
  }
  // 120 Hz (x = 292): short tick, minor grid line 23..426, unlabelled.
  EXPECT_EQ(At(image, 292, 20), kBlack);
  EXPECT_EQ(At(image, 292, 19), kBackground);
  EXPECT_EQ(At(image, 292, 23), kMinor);
  EXPECT_EQ(At(image, 292, 426), kMinor);
  EXPECT_EQ(At(image, 292, 427), kMajor);  // the top major grid row crosses it
  EXPECT_EQ(At(image, 292, 428), kBackground);
  // Nothing beyond 20 kHz.
  EXPECT_EQ(At(image, 1040, 200), kBackground);

  // Level grid: minor rows (v = 31) and major rows (v = 49 .. 427) from x 34 to 1032.
  EXPECT_EQ(At(image, 34, 31), kMinor);
  EXPECT_EQ(At(image, 1032, 31), kMinor);
  EXPECT_NE(At(image, 1033 + 3, 31), kMinor);
  EXPECT_EQ(At(image, 34, 49), kMajor);
  EXPECT_EQ(At(image, 1032, 427), kMajor);
  EXPECT_EQ(At(image, 133, 49), kMajor);  // major rows are drawn over the 40 Hz line
  // Level ticks: long (28..32) on major rows, short (31, 32) on the others.
  EXPECT_EQ(At(image, 28, 49), kBlack);
  EXPECT_EQ(At(image, 31, 40), kBlack);
  EXPECT_EQ(At(image, 30, 40), kBackground);
  EXPECT_EQ(m_painter.Plot().m_columns, 1000);
  EXPECT_EQ(m_painter.Plot().m_majorRows, 15);
  EXPECT_EQ(m_painter.Plot().m_cursorY, -1);  // no read-out yet
  EXPECT_EQ(m_painter.Plot().m_bottomDb, -90.0);
}

TEST_F(GraphPaint, AxisLabelsSitAtTheirReferencePoints) {
  const QImage& image = Draw();
  // Frequency labels: centred on their tick, baseline 8 pixels above the bottom
  // (the rows of the ticks above them are left out).
  for (int x : {33, 133, 366, 700, 1033}) {
    const QRect ink = InkBox(image, QRect(x - 22, Row(15), 44, 8), kBlack);
    ASSERT_FALSE(ink.isEmpty()) << x;
    EXPECT_NEAR(ink.center().x(), x, 2) << x;
    EXPECT_EQ(ink.bottom(), Row(8) - 1) << x;
  }
  // Level labels: right-aligned on x = 27, baseline 4 below each major row.
  for (int i = 0; i <= 45; i += 3) {
    const int v = 22 + 9 * i;
    const QRect ink = InkBox(image, QRect(0, Row(v - 4) - 12, 27, 12), kBlack);
    ASSERT_FALSE(ink.isEmpty()) << v;
    EXPECT_GE(ink.right(), 24) << v;
    EXPECT_EQ(ink.bottom(), Row(v - 4) - 1) << v;
  }
  // "-90" is wider than "0": the labels run from -90 at the bottom to 0 at the top.
  const QRect bottom = InkBox(image, QRect(0, Row(18) - 12, 27, 12), kBlack);
  const QRect top = InkBox(image, QRect(0, Row(423) - 12, 27, 12), kBlack);
  EXPECT_GT(bottom.width(), 2 * top.width());
  // The unit, right-aligned on x = 38 at v = 442.
  const QRect unit = InkBox(image, QRect(20, Row(442) - 12, 19, 12), kBlack);
  ASSERT_FALSE(unit.isEmpty());
  EXPECT_GE(unit.right(), 35);
}

TEST_F(GraphPaint, NarrowRangeDrawsBackgroundAndCurveOnly) {
  FillCurve(m_graph, -30.0);
  CGraphView view;
  view.m_fMin = view.m_measuredFMin = 100.0;
  view.m_fMax = view.m_measuredFMax = 900.0;
  const QImage& image = Draw(view);
  EXPECT_EQ(CountColour(image, kBlack), 0);
  EXPECT_EQ(CountColour(image, kMinor), 0);
  EXPECT_EQ(CountColour(image, kMajor), 0);
  EXPECT_EQ(At(image, 500, HeightOf(-30.0)), kCurve);
}

TEST_F(GraphPaint, LevelsAreDrawnAtTheirHeights) {
  struct Case {
    double level;
    int v;
  };
  const Case cases[] = {{0.0, 426}, {-90.0, 22}, {-30.0, 291}, {-45.5, 221}, {-45.4, 222}, {4.0, 444}};
  for (const Case& c : cases) {
    m_graph.ResetCurve();
    for (int i = 0; i < ResponseCurve::kMaxPoints; ++i)
      m_graph.AddPoint(i == 0 ? -10.0 : c.level);  // one point above the bottom
    const QImage& image = Draw();
    EXPECT_EQ(At(image, 500, c.v), kCurve) << c.level;
    EXPECT_NE(At(image, 500, c.v + 1), kCurve) << c.level;
    EXPECT_NE(At(image, 500, c.v - 1), kCurve) << c.level;
  }
}

// The two first points hold no level (the sweep has only begun): the curve
// starts at the first point that does, with no spike down to them.
TEST_F(GraphPaint, CurveStartsAtTheFirstPointWithALevel) {
  m_graph.ResetCurve();
  for (int i = 0; i < ResponseCurve::kMaxPoints; ++i)
    m_graph.AddPoint(i < 2 ? -55.0 : -10.0);
  const QImage& image = Draw();
  const QRect start = InkBox(image, QRect(kLeft - 1, Row(HeightOf(-10.0)) + 1, 6, 300), kCurve);
  EXPECT_TRUE(start.isEmpty()) << "a spike below the curve at x " << start.x() << " down to row " << start.bottom();
  EXPECT_EQ(At(image, kLeft + 3, HeightOf(-10.0)), kCurve);
}

TEST_F(GraphPaint, CurveAtTheBottomHasNoDataAndDrawsNothing) {
  FillCurve(m_graph, -90.0 - 1e-9);
  EXPECT_EQ(CountColour(Draw(), kCurve), 0);
  FillCurve(m_graph, -90.0);
  EXPECT_EQ(CountColour(Draw(), kCurve), 0);
}

TEST_F(GraphPaint, EmptyPointLiftsThePenToTheAxis) {
  m_graph.ResetCurve();
  for (int i = 0; i < ResponseCurve::kMaxPoints; ++i)
    m_graph.AddPoint(i == 500 ? -95.0 : -30.0);
  const QImage& image = Draw();
  const int v = HeightOf(-30.0);
  EXPECT_EQ(At(image, kLeft + 498, v), kCurve);
  // The segment into column 500 is not drawn; column 501 rises from the axis.
  EXPECT_NE(At(image, kLeft + 499, v), kCurve);
  EXPECT_NE(At(image, kLeft + 500, v), kCurve);
  EXPECT_EQ(At(image, kLeft + 499, 22), kCurve);
  EXPECT_EQ(At(image, kLeft + 502, v), kCurve);
  const QRect rise = InkBox(image, QRect(kLeft + 499, Row(v), 3, v - 22 + 1), kCurve);
  EXPECT_EQ(rise.height(), v - 22 + 1);
}

TEST_F(GraphPaint, NarrowerDisplayResamplesTheStoredCurve) {
  // A step at point 500 of a curve measured over 20..20000 Hz, shown over 200..2000 Hz:
  // display column i shows point round(333.3 + i / 3), so the step moves to column 499.
  m_graph.ResetCurve();
  for (int i = 0; i < ResponseCurve::kMaxPoints; ++i)
    m_graph.AddPoint(i < 500 ? -60.0 : -20.0);
  CGraphView view;
  view.m_fMin = 200.0;
  view.m_fMax = 2000.0;
  const QImage& image = Draw(view);
  EXPECT_EQ(At(image, kLeft + 497, HeightOf(-60.0)), kCurve);
  EXPECT_NE(At(image, kLeft + 498, HeightOf(-20.0)), kCurve);
  EXPECT_EQ(At(image, kLeft + 500, HeightOf(-20.0)), kCurve);
}

TEST_F(GraphPaint, WiderDisplayRepeatsTheEndPointsAndDrawsEmptyPointsAtTheBottom) {
  m_graph.ResetCurve();
  for (int i = 0; i < ResponseCurve::kMaxPoints; ++i)
    m_graph.AddPoint(i == 0 ? -10.0 : (i == 1000 ? -80.0 : (i == 800 ? -95.0 : -50.0)));
  CGraphView view;  // shows 20..20000 Hz
  view.m_measuredFMin = 200.0;
  view.m_measuredFMax = 2000.0;
  const QImage& image = Draw(view);
  EXPECT_EQ(At(image, kLeft + 100, HeightOf(-10.0)), kCurve);
  EXPECT_EQ(At(image, kLeft + 900, HeightOf(-80.0)), kCurve);
  // Display column 600 shows the empty stored point 800: resampled, it sits on the axis.
  EXPECT_EQ(At(image, kLeft + 600, 22), kCurve);
  EXPECT_NE(At(image, kLeft + 600, HeightOf(-50.0)), kCurve);
}

TEST_F(GraphPaint, CursorReadOutLinesAndTexts) {
  FillCurve(m_graph, -30.0);
  m_painter.Plot().m_cursorColumn = 500;
  const QImage& image = Draw();
  const int v = HeightOf(-30.0);
  EXPECT_DOUBLE_EQ(m_painter.Plot().m_cursorFreq, 632.0);  // point 500: 20 * 1000^(500/1000), three digits
  EXPECT_DOUBLE_EQ(m_painter.Plot().m_cursorLevel, -30.0);
  EXPECT_EQ(m_painter.Plot().m_cursorY, v);
  EXPECT_EQ(At(image, 534, 23), kCursor);
  EXPECT_EQ(At(image, 534, v - 1), kCursor);
  EXPECT_NE(At(image, 534, 22), kCursor);
  // "632 Hz" ends at x = 552 on v = 38; "-30.00 dB" starts at x = 40 on v = 294.
  // (Its left part is crossed by the cursor line at x = 534.)
  const QRect freq = InkBox(image, QRect(536, Row(38) - 16, 30, 20), kCursor);
  ASSERT_FALSE(freq.isEmpty());
  EXPECT_NEAR(freq.right(), 551, 2);
  EXPECT_NEAR(freq.bottom(), Row(38) - 1, 1);
  const QRect level = InkBox(image, QRect(36, Row(v + 3) - 16, 120, 20), kCursor);
  ASSERT_FALSE(level.isEmpty());
  EXPECT_NEAR(level.left(), 40, 2);
  EXPECT_NEAR(level.bottom(), Row(v + 3) - 1, 1);
}

TEST_F(GraphPaint, NoReadOutAtColumnZeroOrOnAnEmptyPoint) {
  m_graph.ResetCurve();
  for (int i = 0; i < ResponseCurve::kMaxPoints; ++i)
    m_graph.AddPoint(i == 700 ? -90.0 : -30.0);
  for (int column : {0, -1, 700}) {
    m_painter.Plot().m_cursorColumn = column;
    EXPECT_EQ(CountColour(Draw(), kCursor), 0) << column;
  }
}

TEST_F(GraphPaint, SmoothedDisplayDrawsTheSmoothedCurve) {
  // Points alternate between -10 and -30 dB: smoothed, they run near -20 dB.
  m_graph.ResetCurve();
  for (int i = 0; i < ResponseCurve::kMaxPoints; ++i)
    m_graph.AddPoint(i % 2 == 0 ? -10.0 : -30.0);
  m_graph.Smooth();
  CGraphView view;
  view.m_showSmoothed = true;
  const QImage& image = Draw(view);
  EXPECT_EQ(At(image, 500, HeightOf(m_graph.SmoothedLevel(500 - kLeft))), kCurve);
  EXPECT_NE(At(image, 500, HeightOf(-10.0)), kCurve);
  EXPECT_NE(At(image, 500, HeightOf(-30.0)), kCurve);
}

// On a display range narrower than the measured one, the read-out names the
// point drawn at the cursor's column, its frequency and its level together.
TEST_F(GraphPaint, ZoomedReadOutNamesThePointUnderTheCursor) {
  m_graph.ResetCurve();
  for (int i = 0; i < ResponseCurve::kMaxPoints; ++i)
    m_graph.AddPoint(-60.0 + i * 0.05);
  CGraphView view;  // 200..2000 Hz of a 20..20000 Hz curve: column c shows point 333 + c / 3
  view.m_fMin = 200.0;
  view.m_fMax = 2000.0;
  for (const int column : {1, 500, 999}) {
    m_painter.Plot().m_cursorColumn = column;
    Draw(view);
    const int point = static_cast<int>(std::round(1000.0 / 3.0 + column / 3.0));
    EXPECT_DOUBLE_EQ(m_painter.Plot().m_cursorLevel, -60.0 + point * 0.05) << column;
    EXPECT_DOUBLE_EQ(m_painter.Plot().m_cursorFreq,
                     CUtil::RoundToSignificant(ResponseCurve::PointFrequency(20.0, 20000.0, point)))
        << column;
  }
}

TEST_F(GraphPaint, CaptionIsCentredBelowTheTopEdge) {
  CGraphView view;
  view.m_graphCaption = "Caption under test";
  const QRect ink = InkBox(Draw(view), QRect(0, 0, kWidth, 40), kCaption);
  ASSERT_FALSE(ink.isEmpty());
  EXPECT_NEAR(ink.center().x(), kWidth / 2, 2);
  EXPECT_GE(ink.top(), 8);
  EXPECT_LE(ink.top(), 8 + 6);

  view.m_graphCaption = std::string(518, 'x');  // longer than a caption may be
  EXPECT_EQ(CountColour(Draw(view), kCaption), 0);
}

TEST_F(GraphPaint, CaptureIsACopyAndNoneBeforeTheFirstPaint) {
  EXPECT_TRUE(m_painter.CaptureBitmap().isNull());
  Draw();
  QImage copy = m_painter.CaptureBitmap();
  ASSERT_EQ(copy, m_painter.Image());
  copy.fill(Qt::black);
  EXPECT_EQ(m_painter.Image().pixelColor(600, 200), kBackground);
}

TEST(GraphPalette, FixedFontsHaveTheirCellSizes) {
  EnsureApp();
  const CGraphPalette palette;
  struct Case {
    const QFont& font;
    int height;
    int width;
    bool bold;
  };
  const Case cases[] = {{palette.SmallFont(), 14, 6, false}, {palette.LargeFont(), 29, 8, true}};
  for (const Case& c : cases) {
    const QFontInfo info(c.font);
    EXPECT_TRUE(info.family() == "Courier New" || info.family() == "Liberation Mono") << info.family().toStdString();
    EXPECT_TRUE(info.fixedPitch());
    EXPECT_EQ(info.bold(), c.bold);
    const QFontMetrics metrics(c.font);
    EXPECT_NEAR(metrics.height(), c.height, 1);
    EXPECT_NEAR(metrics.horizontalAdvance(QStringLiteral("0123456789")) / 10.0, c.width, 0.5);
  }
  EXPECT_EQ(CGraphPalette::Colour(17), QColor(64, 64, 64));
  EXPECT_EQ(palette.Pen(7).color(), kOutline);
  EXPECT_EQ(palette.Brush(0).color(), kBackground);
}

}  // namespace
