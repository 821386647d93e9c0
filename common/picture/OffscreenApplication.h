#pragma once
// Text needs a GUI application; a command line draws off-screen. Made only when
// a picture is asked for, and only when the process has no application yet (null
// then). It must outlive the caller's drawing objects (declare them after it).
#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdlib>
#include <memory>

// The arguments of a GUI application that draws off-screen: the program's name
// and, unless the user chose a platform, "-platform offscreen". An argument,
// not the environment: setting that is not safe while other threads may read it.
// The strings must outlive the application.
struct OffscreenArguments {
  explicit OffscreenArguments(char* program) : argv{program, nullptr, nullptr, nullptr} {
    static char option[] = "-platform";
    static char platform[] = "offscreen";
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
      argv[argc++] = option;
      argv[argc++] = platform;
    }
  }
  int argc = 1;
  char* argv[4];
};

inline std::unique_ptr<QGuiApplication> MakeOffscreenApplication() {
  if (QCoreApplication::instance() != nullptr) return nullptr;
  static char name[] = "phonometrica-cli";
  static OffscreenArguments arguments(name);
  return std::make_unique<QGuiApplication>(arguments.argc, arguments.argv);
}
