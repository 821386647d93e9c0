#include "tracer/chart/DecodePictureFile.h"

#include <QImageReader>

namespace {
constexpr QRgb kOpaque = 0xFF000000u;
}  // namespace

QImage DecodePictureFile(const QString& path) {
  QImageReader reader(path);
  reader.setAutoTransform(false);
  QImage image = reader.read();
  if (image.isNull()) return {};
  if (!image.hasAlphaChannel()) return image.convertToFormat(QImage::Format_RGB32);
  // Straight (not premultiplied) colours, alpha ignored.
  const QImage straight = image.convertToFormat(QImage::Format_ARGB32);
  QImage result(straight.size(), QImage::Format_RGB32);
  if (straight.isNull() || result.isNull()) return {};
  for (int y = 0; y < straight.height(); ++y) {
    const auto* from = reinterpret_cast<const QRgb*>(straight.constScanLine(y));
    auto* to = reinterpret_cast<QRgb*>(result.scanLine(y));
    for (int x = 0; x < straight.width(); ++x)
      to[x] = from[x] | kOpaque;
  }
  return result;
}
