// Test programs of Curvitrace's windows: one application for all tests, made
// before the first test and ended after the last, while Qt is still whole.
#include <gtest/gtest.h>
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // On the offscreen platform the desktop is made 1920 x 1080, so that chart
  // pictures of a realistic size fit on it.
  QTemporaryDir screenDir;
  if (qgetenv("QT_QPA_PLATFORM") == "offscreen") {
    const QString config = screenDir.filePath("screen.json");
    QFile file(config);
    if (file.open(QIODevice::WriteOnly))
      file.write(R"({"screens":[{"name":"desk","x":0,"y":0,"width":1920,"height":1080,)"
                 R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toUtf8());
  }
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
