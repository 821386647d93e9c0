/*
 * Moves pictures between the system clipboard and the program, turning incoming pictures into
 * opaque 32-bit RGB.
 */
#include "tracer/ui/PictureClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>

namespace PictureClipboard {

bool HasImage() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  return data != nullptr && data->hasImage();
}

QImage TakeImage() {
  const QImage image = QGuiApplication::clipboard()->image();
  if (image.isNull()) return QImage();
  // Without transparency, a plain format conversion is enough.
  if (!image.hasAlphaChannel()) return image.convertToFormat(QImage::Format_RGB32);
  QImage opaque(image.size(), QImage::Format_RGB32);
  if (opaque.isNull()) return QImage();
  // A new RGB32 image holds no set pixels, so it is filled white and the picture is painted over
  // it, which blends transparent parts onto white.
  opaque.fill(Qt::white);
  QPainter painter(&opaque);
  painter.drawImage(0, 0, image);
  return opaque;
}

void PutImage(const QImage& image) { QGuiApplication::clipboard()->setImage(image); }

}  // namespace PictureClipboard
