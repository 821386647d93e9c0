// One real window test: Curvitrace's main window with the overlay over it on
// a virtual X screen, photographed with ImageMagick's import. The screenshot
// stays in the build tree.
#include "tests/tracer/ui/TracerFixture.h"

#include <QProcess>

namespace {

const QColor kBackground(255, 245, 220);  // the chart's background

TEST_F(TracerFixture, MainWindowAndOverlayOnARealScreen) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb");
  const QRect box(20, 20, 600, 250);
  const std::string picture = Save(ChartPicture(QSize(640, 290), box, WavyRow), "chart.png");
  DropOn(m_dialog.get(), {QString::fromStdString(picture)});
  ASSERT_TRUE(Overlay().isVisible());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Overlay()));
  QTest::qWait(1000);  // both windows painted

  const QString shot = QString(PHONO_SHOT_DIR) + "/curvitrace-overlay.png";
  QProcess import;
  import.start("import", {"-window", "root", shot});
  ASSERT_TRUE(import.waitForFinished(60000));
  ASSERT_EQ(import.exitCode(), 0) << import.readAllStandardError().toStdString();
  const QImage screen(shot);
  ASSERT_FALSE(screen.isNull());

  const QRect plot = Plot();
  const QRect client = Overlay().ClientRect();
  ASSERT_TRUE(plot.contains(client.center()));
  // Left of the overlay the chart shows: background between its grid lines.
  EXPECT_EQ(QColor(screen.pixel(plot.left() + 5, plot.top() + 5)), kBackground);
  // Over the picture's white the chart's background is gone (or blended away).
  const QColor white(screen.pixel(client.left() + 5, client.top() + 5));
  EXPECT_NE(white, kBackground);
  EXPECT_GT(white.blue(), kBackground.blue());
  // The picture's dark curve shows through the overlay.
  const int column = 300;
  const QPoint onCurve(client.left() + box.left() + column, client.top() + box.bottom() - WavyRow(column));
  EXPECT_LT(QColor(screen.pixel(onCurve)).red(), 200) << "at " << onCurve.x() << "," << onCurve.y();
}

}  // namespace
