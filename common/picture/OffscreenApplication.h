#pragma once
// Text needs a GUI application; a command line draws off-screen. Made only when
// a picture is asked for, and only when the process has no application yet (null
// then). It must outlive the caller's drawing objects (declare them after it).
#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdlib>
#include <memory>

inline std::unique_ptr<QGuiApplication> MakeOffscreenApplication() {
  if (QCoreApplication::instance() != nullptr) return nullptr;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int argc = 1;
  static char name[] = "phonometrica-cli";
  static char* argv[] = {name, nullptr};
  return std::make_unique<QGuiApplication>(argc, argv);
}
