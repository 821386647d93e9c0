#pragma once
// Windows open at their layout's size, never larger than the free area of
// their screen (less a margin for the frame the window manager adds).
#include <QRect>
#include <QSize>

class QWidget;

// The free area of the window's screen, less the room the frame takes.
QRect FreeScreenArea(const QWidget& window);
// The layout's size bounded by that area.
QSize FittedSize(const QWidget& window);
void FitToScreen(QWidget& window);
