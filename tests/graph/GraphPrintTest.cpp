// Printing the graph: the print picture, the page layout from the page metrics, and
// a real PDF page checked with poppler's tools.

#include "graph/CGraphPainter.h"
#include "graph/CPdfPrintSetup.h"
#include "graph/CPrintLayout.h"
#include "graph/CPrinter.h"
#include "tests/graph/GraphTestSupport.h"

#include <gtest/gtest.h>

#include <QPrinter>
#include <QTemporaryDir>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>

using namespace graphtest;
namespace fs = std::filesystem;

namespace {

const QColor kBackground(255, 245, 220);

std::string Output(const std::string& command) {
  std::string text;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return text;
  std::array<char, 512> buffer{};
  while (fgets(buffer.data(), static_cast<int>(buffer.size()), pipe.get()) != nullptr)
    text += buffer.data();
  return text;
}

// The value of one "Name:   value" line of pdfinfo's report.
std::string Field(const std::string& info, const std::string& name) {
  const std::string text = "\n" + info;
  const std::size_t at = text.find("\n" + name);
  if (at == std::string::npos) return {};
  const std::size_t start = text.find_first_not_of(' ', at + 1 + name.size());
  return text.substr(start, text.find('\n', start) - start);
}

QRect NotWhite(const QImage& image, const QRect& area) {
  QRect box;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (qGray(image.pixel(x, y)) < 240) box |= QRect(x, y, 1, 1);
  return box;
}

class CancelledSetup : public CPrintSetup {
 public:
  bool Choose(QPrinter&) override { return false; }
};

class MissingPrinterSetup : public CPrintSetup {
 public:
  bool Choose(QPrinter& printer) override {
    printer.setOutputFormat(QPrinter::NativeFormat);
    printer.setPrinterName(QStringLiteral("no printer of this name"));
    return true;
  }
};

class GraphPrint : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_dir.isValid());
    FillCurve(m_graph, -30.0);
    ASSERT_TRUE(m_painter.Paint(FullRange()));
  }

  std::string Path(const std::string& name) const { return (fs::path(m_dir.path().toStdString()) / name).string(); }

  AppGuard m_app;
  QTemporaryDir m_dir;
  ResponseCurve m_graph;
  CGraphPainter m_painter{m_graph};
  RecordingPrompt m_prompt;
};

// The picture fills the page's width, and its height down to the footer and a
// bottom margin like the top one (it once took only the top 65 %).
TEST(PrintLayout, PageScaleAndPositions) {
  // Landscape page of 6600 x 5100 dots, print picture of 1065 x (455 + 40).
  const CPrintLayout landscape = CPrintLayout::FromPage(6600, 5100, 1065, 495);
  EXPECT_NEAR(landscape.m_scale, 5.98648, 1e-5);
  EXPECT_NEAR(landscape.m_scaleY, (5100.0 - 480) / (495 * 1.15), 1e-9);
  EXPECT_EQ(landscape.m_printedWidth, 6375);
  EXPECT_EQ(landscape.m_printedHeight, 4017);
  EXPECT_EQ(CPrintLayout::kPictureLeft + landscape.m_printedWidth, 6495);
  EXPECT_EQ(landscape.m_footerTop, 4619);
  EXPECT_LE(landscape.m_footerTop + CPrintLayout::kPictureTop, 5100) << "the footer stays on the page";
  // The same page from its metrics: 279.4 x 215.9 mm at 600 dpi.
  const CPrintLayout metrics = CPrintLayout::FromMetrics(279.4, 215.9, 600, 600, 1065, 495);
  EXPECT_EQ(metrics.m_printedWidth, 6375);
  EXPECT_EQ(metrics.m_printedHeight, 4017);
  // A portrait page fills less of its width, and is stretched down at most 1.5 times more.
  const CPrintLayout portrait = CPrintLayout::FromPage(5100, 6600, 1065, 495);
  EXPECT_DOUBLE_EQ(portrait.m_scale, 5100.0 / 1065 * 0.95);
  EXPECT_DOUBLE_EQ(portrait.m_scaleY, portrait.m_scale * 1.5);
  // A page wider than the picture is tall is never squashed.
  const CPrintLayout strip = CPrintLayout::FromPage(6600, 1500, 1065, 495);
  EXPECT_DOUBLE_EQ(strip.m_scaleY, strip.m_scale);
}

TEST_F(GraphPrint, PrintPictureIsTheGraphUnderATitleBand) {
  const QImage picture = CPrinter::ComposePrintPicture(m_painter, "TITLE 1");
  ASSERT_EQ(picture.size(), QSize(kWidth, kHeight + 40));
  EXPECT_EQ(picture.copy(0, 40, kWidth, kHeight), m_painter.Image());
  EXPECT_EQ(picture.pixelColor(0, 0), QColor(128, 128, 128));
  EXPECT_EQ(picture.pixelColor(5, 5), kBackground);
  const QRect title = InkBox(picture, QRect(1, 1, kWidth - 2, 38), QColor(0, 0, 0));
  ASSERT_FALSE(title.isEmpty());
  EXPECT_NEAR(title.center().x(), kWidth / 2, 2);
  EXPECT_EQ(title.bottom(), 25);  // baseline on row 26
}

TEST_F(GraphPrint, PdfIsOneLandscapePageWithThePictureWhereTheMetricsPutIt) {
  const std::string pdf = Path("graph.pdf");
  CPdfPrintSetup setup(pdf);
  CPrinter().PrintGraph(m_painter, "Phonometrica", setup, &m_prompt);
  EXPECT_TRUE(m_prompt.m_messages.empty());
  const std::string info = Output("pdfinfo '" + pdf + "'");
  EXPECT_EQ(Field(info, "Pages:"), "1") << info;
  EXPECT_EQ(Field(info, "Title:"), "Phonometrica") << info;
  double widthPt = 0, heightPt = 0;
  const std::size_t at = info.find("Page size:");
  ASSERT_NE(at, std::string::npos) << info;
  ASSERT_EQ(std::sscanf(info.c_str() + at, "Page size: %lf x %lf", &widthPt, &heightPt), 2);
  EXPECT_GT(widthPt, heightPt);

  // Render at 72 dpi (one pixel per point); the picture is what is not white above
  // the footer.
  constexpr int kDpi = 1200;  // QPrinter::HighResolution
  const std::string prefix = Path("page");
  ASSERT_EQ(std::system(("pdftoppm -r 72 -png -singlefile '" + pdf + "' '" + prefix + "'").c_str()), 0);
  const QImage page(QString::fromStdString(prefix + ".png"));
  ASSERT_FALSE(page.isNull());
  const CPrintLayout layout = CPrintLayout::FromMetrics(
      std::round(widthPt * 25.4 / 72), std::round(heightPt * 25.4 / 72), kDpi, kDpi, kWidth, kHeight + 40);
  const double pointsPerDot = 72.0 / kDpi;
  const int gap = (CPrintLayout::kPictureTop + layout.m_printedHeight + layout.m_footerTop) / 2;
  const QRect paper = NotWhite(page, QRect(0, 0, page.width(), static_cast<int>(gap * pointsPerDot)));
  EXPECT_NEAR(paper.left(), CPrintLayout::kPictureLeft * pointsPerDot, 2);
  EXPECT_NEAR(paper.top(), CPrintLayout::kPictureTop * pointsPerDot, 2);
  EXPECT_NEAR(paper.width(), layout.m_printedWidth * pointsPerDot, 2);
  EXPECT_NEAR(paper.height(), layout.m_printedHeight * pointsPerDot, 2);
  // The footer below the picture, right-aligned on its right edge.
  const QRect footer = NotWhite(page, QRect(0, paper.bottom() + 2, page.width(), page.height() - paper.bottom() - 2));
  ASSERT_FALSE(footer.isEmpty());
  EXPECT_NEAR(footer.right(), layout.m_printedWidth * pointsPerDot, 3);
  EXPECT_NEAR(footer.top(), layout.m_footerTop * pointsPerDot, 4);
}

// The page holds the graph drawn at the printer's resolution: its labels are
// text, and at 300 dpi their glyphs have clean edges, not a stretched bitmap's blur.
TEST_F(GraphPrint, PdfGraphIsDrawnAtPrinterResolution) {
  const std::string pdf = Path("sharp.pdf");
  CPdfPrintSetup setup(pdf);
  CPrinter().PrintGraph(m_painter, "Sharp", setup, &m_prompt);
  const std::string text = Output("pdftotext '" + pdf + "' -");
  EXPECT_NE(text.find("2000"), std::string::npos) << text;
  EXPECT_NE(text.find("dB"), std::string::npos) << text;
  EXPECT_NE(text.find("Sharp"), std::string::npos) << text;

  const std::string info = Output("pdfinfo '" + pdf + "'");
  double widthPt = 0, heightPt = 0;
  const std::size_t at = info.find("Page size:");
  ASSERT_NE(at, std::string::npos) << info;
  ASSERT_EQ(std::sscanf(info.c_str() + at, "Page size: %lf x %lf", &widthPt, &heightPt), 2);
  const std::string prefix = Path("sharp");
  ASSERT_EQ(
      std::system(("pdftoppm -r 300 -aa no -aaVector no -png -singlefile '" + pdf + "' '" + prefix + "'").c_str()), 0);
  const QImage page(QString::fromStdString(prefix + ".png"));
  ASSERT_FALSE(page.isNull());
  constexpr int kDpi = 1200;
  const CPrintLayout layout = CPrintLayout::FromMetrics(
      std::round(widthPt * 25.4 / 72), std::round(heightPt * 25.4 / 72), kDpi, kDpi, kWidth, kHeight + 40);
  // The band of frequency labels under the axis, in page pixels at 300 dpi.
  auto pagePx = [&](double picture, int offset, double scale) {
    return static_cast<int>((offset + picture * scale) * 300 / kDpi);
  };
  const QRect band(QPoint(pagePx(40, CPrintLayout::kPictureLeft, layout.m_scale),
                          pagePx(40 + kHeight - 19, CPrintLayout::kPictureTop, layout.m_scaleY)),
                   QPoint(pagePx(1040, CPrintLayout::kPictureLeft, layout.m_scale),
                          pagePx(40 + kHeight - 3, CPrintLayout::kPictureTop, layout.m_scaleY)));
  int ink = 0, blurred = 0;
  for (int y = band.top(); y <= band.bottom(); ++y)
    for (int x = band.left(); x <= band.right(); ++x) {
      const QColor c = page.pixelColor(x, y);
      const int grey = qGray(c.rgb());
      if (grey < 40)
        ++ink;
      else if (std::abs(c.red() - kBackground.red()) + std::abs(c.green() - kBackground.green()) +
                   std::abs(c.blue() - kBackground.blue()) >
               30)
        ++blurred;
    }
  EXPECT_GT(ink, 2000);
  EXPECT_LT(blurred, ink / 50) << "ink " << ink << ", blurred " << blurred;
}

TEST_F(GraphPrint, CancelledOrUnpaintedPrintsNothingAndSaysNothing) {
  CancelledSetup cancelled;
  CPrinter().PrintGraph(m_painter, "Phonometrica", cancelled, &m_prompt);
  ResponseCurve graph;
  const CGraphPainter unpainted(graph);
  CPdfPrintSetup setup(Path("never.pdf"));
  CPrinter().PrintGraph(unpainted, "Phonometrica", setup, &m_prompt);
  EXPECT_FALSE(fs::exists(Path("never.pdf")));
  EXPECT_TRUE(m_prompt.m_messages.empty());
}

TEST_F(GraphPrint, MissingPrinterIsReported) {
  // Whether Qt refuses the printer or the job depends on the print system present.
  MissingPrinterSetup missing;
  CPrinter().PrintGraph(m_painter, "Phonometrica", missing, &m_prompt);
  ASSERT_EQ(m_prompt.m_messages.size(), 1u);
  EXPECT_TRUE(m_prompt.m_messages[0] == "Could not find the printer. Check installed printers." ||
              m_prompt.m_messages[0] == "Printing error occurred. Unable to find printer.")
      << m_prompt.m_messages[0];
}

}  // namespace
