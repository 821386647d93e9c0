#pragma once
// Dialog units of the window templates become pixels: x * 1.5, y * 1.625, rounded.
#include <QFont>
#include <QRect>
#include <cmath>

inline int DluX(int x) { return static_cast<int>(std::lround(x * 1.5)); }
inline int DluY(int y) { return static_cast<int>(std::lround(y * 1.625)); }
// The templates' dialog font is 8 points; the desktop's own family is kept.
inline constexpr int kDialogFontPoints = 8;
template <class W>
void UseDialogFont(W* window) {
  QFont font = window->font();
  font.setPointSize(kDialogFontPoints);
  window->setFont(font);
}

inline QRect DluRect(int x, int y, int w, int h) { return QRect(DluX(x), DluY(y), DluX(w), DluY(h)); }
