#pragma once
// The desktop clipboard as Curvitrace uses it: pictures in, pictures out.
#include <QImage>

namespace PictureClipboard {

bool HasImage();
// Our own 32-bit copy of the clipboard's picture, transparent parts on white;
// null when the clipboard holds no picture. The clipboard keeps its own.
QImage TakeImage();
void PutImage(const QImage& image);

}  // namespace PictureClipboard
