// The yardstick of Phonometrica's start-up: a bare Qt Widgets window built with
// the same toolchain, ended at its first paint.
#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>

namespace {
class BareWindow : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(rect(), Qt::white);
    QTimer::singleShot(0, qApp, [] { QApplication::exit(0); });
  }
};
}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  BareWindow window;
  window.resize(1095, 660);
  window.show();
  return QApplication::exec();
}
