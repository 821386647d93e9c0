#pragma once
// Dialog units of the window templates become pixels: x * 1.5, y * 1.625, rounded.
#include <QRect>
#include <cmath>

inline int DluX(int x) { return static_cast<int>(std::lround(x * 1.5)); }
inline int DluY(int y) { return static_cast<int>(std::lround(y * 1.625)); }
inline QRect DluRect(int x, int y, int w, int h) {
  return QRect(DluX(x), DluY(y), DluX(w), DluY(h));
}
