#pragma once
// A QApplication for widget tests; created once per test program.
#include <QApplication>
#include <QTimer>

inline QApplication& TestApplication() {
  static int argc = 1;
  static char name[] = "phono-test";
  static char* argv[] = {name, nullptr};
  // Never destroyed: Qt's own statics (input devices) outlive the test's.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// A member to put first in a fixture whose other members need the application.
struct QtApplicationScope {
  QtApplicationScope() { TestApplication(); }
};

// Runs action on the next turn of the event loop, e.g. to answer a modal dialog.
template <class Fn>
void WhenIdle(Fn action, int delayMs = 0) {
  QTimer::singleShot(delayMs, action);
}
