/*
 * Sizes a window to the larger of its size hint and minimum size hint, bounded by the available
 * geometry of its screen (the primary one if it has none) less fixed frame margins.
 */
#include "app/FitToScreen.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {
// The frame is unknown before the first show: its sides and its title bar.
constexpr int kFrameSide = 8;
constexpr int kFrameTitle = 32;
}  // namespace

QRect FreeScreenArea(const QWidget& window) {
  const QScreen* screen = window.screen() != nullptr ? window.screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return QRect();
  // With no screen, the invalid rectangle leaves the wanted size unbounded.
  return screen->availableGeometry().adjusted(kFrameSide, kFrameTitle, -kFrameSide, -kFrameSide);
}

QSize FittedSize(const QWidget& window) {
  const QSize wanted = window.sizeHint().expandedTo(window.minimumSizeHint());
  const QRect free = FreeScreenArea(window);
  return free.isValid() ? wanted.boundedTo(free.size()) : wanted;
}

void FitToScreen(QWidget& window) { window.resize(FittedSize(window)); }
