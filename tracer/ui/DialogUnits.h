#pragma once
// Dialog units of the window layouts turned into pixels, and the shared looks.
#include <QIcon>
#include <QRect>
#include <cmath>

namespace DialogUnits {

// One horizontal dialog unit is 1.5 pixels, one vertical unit 1.625 pixels.
inline int X(int units) { return static_cast<int>(std::lround(units * 1.5)); }
inline int Y(int units) { return static_cast<int>(std::lround(units * 1.625)); }
inline QSize Size(int w, int h) { return QSize(X(w), Y(h)); }
inline QRect Rect(int x, int y, int w, int h) { return QRect(QPoint(X(x), Y(y)), Size(w, h)); }

// Icon 128 of the program.
QIcon ProgramIcon();

}  // namespace DialogUnits
