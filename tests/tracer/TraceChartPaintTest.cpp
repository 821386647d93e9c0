/*
 * Paints CTraceChart at its control size and checks single pixels of its offscreen image against
 * CTraceChartStyle colours. Each test gets a fresh chart; Paint draws and returns the image, and
 * Is and CountInBox read it, so labels are detected as amounts of ink rather than exact glyphs.
 * Both axes cross at the pixel (33, H - 22).
 */
#include "tracer/chart/CTraceChart.h"
#include "tracer/chart/CTraceChartStyle.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {
constexpr int W = CTraceChart::kControlWidth;
constexpr int H = CTraceChart::kControlHeight;

QRgb Rgb(const QColor& colour) { return colour.rgb(); }

class TraceChartPaint : public ::testing::Test {
 protected:
  // Painting text needs a QGuiApplication; one is made only if none exists and is never deleted.
  // argc and argv are static because the application needs them to stay valid for its whole life.
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    if (QGuiApplication::instance() == nullptr) new QGuiApplication(argc, argv);
  }

  const QImage& Paint(const std::string& title = {}) {
    m_chart->PaintChart(W, H, title);
    return m_chart->OffscreenImage();
  }

  bool Is(int x, int y, const QColor& colour) { return m_chart->OffscreenImage().pixel(x, y) == Rgb(colour); }

  int CountInBox(int x0, int y0, int x1, int y1, const QColor& colour) {
    int count = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        count += Is(x, y, colour) ? 1 : 0;
    return count;
  }

  std::unique_ptr<CTraceChart> m_chart = std::make_unique<CTraceChart>();
};
}  // namespace

TEST_F(TraceChartPaint, AxesArrowheadsAndOutlineAtTheirPixels) {
  Paint();
  const QColor& black = CTraceChartStyle::kAxis;
  for (int x = 33; x <= 1048; ++x)
    ASSERT_TRUE(Is(x, H - 22, black)) << x;
  EXPECT_FALSE(Is(1049, H - 22, black)) << "a segment leaves out its end point";
  for (int y = H - 291; y <= H - 22; ++y)
    ASSERT_TRUE(Is(33, y, black)) << y;
  EXPECT_FALSE(Is(33, H - 292, black));

  // x-axis arrowhead: rows H-20 and H-24 two pixels long, H-21 and H-23 four.
  for (int x = 1043; x <= 1046; ++x) {
    EXPECT_EQ(Is(x, H - 20, black), x <= 1044) << x;
    EXPECT_TRUE(Is(x, H - 21, black)) << x;
    EXPECT_TRUE(Is(x, H - 23, black)) << x;
    EXPECT_EQ(Is(x, H - 24, black), x <= 1044) << x;
  }
  EXPECT_FALSE(Is(1047, H - 21, black));
  // y-axis arrowhead.
  for (int y = H - 289; y <= H - 286; ++y) {
    // Mirrored for the y-axis: columns 32 and 34 are four rows long, while 31 and 35 cover only
    // rows H - 287 and H - 286.
    EXPECT_EQ(Is(31, y, black), y >= H - 287) << y;
    EXPECT_TRUE(Is(32, y, black)) << y;
    EXPECT_TRUE(Is(34, y, black)) << y;
    EXPECT_EQ(Is(35, y, black), y >= H - 287) << y;
  }
  EXPECT_TRUE(Is(0, 0, CTraceChartStyle::kOutline));
  EXPECT_TRUE(Is(W - 1, H - 1, CTraceChartStyle::kOutline));
  EXPECT_TRUE(Is(500, 5, CTraceChartStyle::kBackground));
}

TEST_F(TraceChartPaint, FrequencyGridTicksAndLabels) {
  Paint();
  const QColor& black = CTraceChartStyle::kAxis;
  for (int x : {133, 599}) {
    // A short tick under the axis, a minor grid line up to the top row.
    EXPECT_TRUE(Is(x, H - 21, black)) << x;
    EXPECT_TRUE(Is(x, H - 20, black)) << x;
    EXPECT_FALSE(Is(x, H - 19, black)) << x;
    EXPECT_TRUE(Is(x, H - 100, CTraceChartStyle::kMinorGrid)) << x;
    EXPECT_TRUE(Is(x, H - 271, CTraceChartStyle::kMinorGrid)) << x;
    EXPECT_FALSE(Is(x, H - 272, CTraceChartStyle::kMinorGrid)) << x;
    // The label box is 25 columns by 13 rows below the tick; more than 10 black pixels count as
    // text.
    EXPECT_GT(CountInBox(x - 12, H - 17, x + 12, H - 5, black), 10) << "label under " << x;
  }
  // Decade lines sit 333 or 334 pixels apart, starting from the axis at x = 33: 366 - 33 = 333,
  // 700 - 366 = 334, 1033 - 700 = 333. Their ticks reach down to H - 17.
  for (int x : {366, 700, 1033}) {
    EXPECT_TRUE(Is(x, H - 100, CTraceChartStyle::kMajorGrid)) << x;
    EXPECT_TRUE(Is(x, H - 17, black)) << "long decade tick at " << x;
  }
  // 120 Hz (x = 292) is a grid line without a label.
  EXPECT_TRUE(Is(292, H - 100, CTraceChartStyle::kMinorGrid));
  EXPECT_EQ(CountInBox(286, H - 17, 298, H - 5, black), 0);
}

TEST_F(TraceChartPaint, LevelGridAndLabels) {
  Paint();
  const QColor& black = CTraceChartStyle::kAxis;
  EXPECT_EQ(m_chart->m_majorLines, 5);
  for (int k = 0; k <= 25; ++k) {
    // Level lines are 10 pixels apart, from the axis (k = 0, y = H - 22) to the top (k = 25, y = H
    // - 272); every fifth is major, e.g. k = 5 at H - 72.
    const int y = H - 22 - 10 * k;
    const bool major = k % 5 == 0;
    // A major tick starts at x = 28 and a minor one at x = 31, so the pixel at x = 29 tells them
    // apart.
    EXPECT_TRUE(Is(major ? 28 : 31, y, black)) << k;
    EXPECT_EQ(Is(29, y, black), major) << k;
    const int labelInk = CountInBox(2, y - 5, 26, y + 3, black);
    if (major) {
      EXPECT_GT(labelInk, 10) << "label at grid line " << k;
    } else {
      EXPECT_EQ(labelInk, 0) << "no label at grid line " << k;
    }
    // k = 0 is the x-axis itself, which is painted black over the grid.
    if (k > 0) {
      EXPECT_TRUE(Is(500, y, major ? CTraceChartStyle::kMajorGrid : CTraceChartStyle::kMinorGrid)) << k;
    }
  }
  EXPECT_GT(CountInBox(20, H - 305, 38, H - 292, black), 5) << "the unit dB";
}

TEST_F(TraceChartPaint, CurveIsTwoPixelsThick) {
  // Row 100 in every column should land at y = H - 22 - 100 = H - 122, with the pixel above it
  // making up the two-pixel thickness.
  std::fill(std::begin(m_chart->m_rows), std::end(m_chart->m_rows), 100);
  m_chart->m_curvePresent = true;
  Paint();
  const QColor& blue = CTraceChartStyle::kCurve;
  for (int x = 33; x <= 1033; ++x) {
    ASSERT_TRUE(Is(x, H - 122, blue)) << x;
    ASSERT_TRUE(Is(x, H - 123, blue)) << x;
    ASSERT_FALSE(Is(x, H - 121, blue)) << x;
    ASSERT_FALSE(Is(x, H - 124, blue)) << x;
  }
  EXPECT_TRUE(Is(32, H - 122, blue)) << "the first pass starts one column left";
  EXPECT_FALSE(Is(32, H - 123, blue));
  EXPECT_FALSE(Is(1034, H - 122, blue));
  EXPECT_TRUE(m_chart->m_curvePresent);
}

TEST_F(TraceChartPaint, InvalidCurveIsNotDrawnAndItsFlagCleared) {
  // Zero raised columns and nine raised columns both fail the curve's validation; painting must
  // then clear m_curvePresent and leave no pixel in the curve colour.
  for (int raised : {0, 9}) {
    std::fill(std::begin(m_chart->m_rows), std::end(m_chart->m_rows), 0);
    std::fill(m_chart->m_rows, m_chart->m_rows + raised, 120);
    m_chart->m_curvePresent = true;
    const QImage& image = Paint();
    EXPECT_FALSE(m_chart->m_curvePresent) << raised;
    int curvePixels = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        curvePixels += image.pixel(x, y) == Rgb(CTraceChartStyle::kCurve) ? 1 : 0;
    EXPECT_EQ(curvePixels, 0) << raised;
  }
}

TEST_F(TraceChartPaint, TitleOnlyForNamesOfOneTo517Characters) {
  const QColor& title = CTraceChartStyle::kTitle;
  Paint("ECM8000");
  // Title ink must lie within 40 columns of the centre, between rows 10 and 28, with none to its
  // left.
  EXPECT_GT(CountInBox(W / 2 - 40, 10, W / 2 + 40, 28, title), 20);
  EXPECT_EQ(CountInBox(0, 0, W / 2 - 40, 30, title), 0) << "centred";
  // Names just outside the accepted lengths, the empty one and one of 518 characters, draw no
  // title at all.
  for (const std::string& name : {std::string(), std::string(518, 'x')}) {
    Paint(name);
    EXPECT_EQ(CountInBox(0, 0, W - 1, 30, title), 0) << name.size();
  }
}

TEST_F(TraceChartPaint, KeepsTheFirstSizeAndCopiesTheChart) {
  // Before the first paint there is no image to copy, so a null QImage comes back.
  EXPECT_TRUE(m_chart->CopyChartBitmap(W, H).isNull()) << "nothing painted yet";
  Paint();
  // A second paint at a larger size keeps the W x H image from the first.
  m_chart->PaintChart(W + 200, H + 100, {});
  EXPECT_EQ(m_chart->OffscreenImage().size(), QSize(W, H));
  const QImage copy = m_chart->CopyChartBitmap(W, H);
  ASSERT_EQ(copy.size(), QSize(W, H));
  // The copy may use another pixel format, so the offscreen image is converted to that format
  // before the comparison.
  EXPECT_EQ(copy, m_chart->OffscreenImage().convertToFormat(copy.format()));
}

TEST_F(TraceChartPaint, FontsHaveTheirCellHeightAndWidth) {
  struct Case {
    QFont font;
    int height;
    int width;
  };
  const Case cases[] = {
      {CTraceChartStyle::LabelFont(), 14, 6},
      {CTraceChartStyle::TitleFont(), 16, 8},
      {CTraceChartStyle::HintFont(), 19, 8},
  };
  for (const Case& test : cases) {
    const QString family = QFontInfo(test.font).family();
    EXPECT_TRUE(family == "Courier New" || family == "Liberation Mono") << family.toStdString();
    const QFontMetrics metrics(test.font);
    EXPECT_NEAR(metrics.height(), test.height, 1);
    // The advance of ten zeros divided by ten gives the cell width, e.g. 60 / 10 = 6 pixels for
    // the label font.
    EXPECT_NEAR(metrics.horizontalAdvance(QStringLiteral("0000000000")) / 10.0, test.width, 0.5);
  }
  EXPECT_TRUE(CTraceChartStyle::HintFont().bold());
}
