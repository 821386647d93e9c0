#pragma once

#include "tracer/CTraceBitmap.h"

#include <QImage>

// Between Qt images (top row first) and the extraction's bitmaps (bottom row
// first, 32 bits per pixel).
class TraceBitmapImage {
 public:
  virtual ~TraceBitmapImage() = default;

  // An empty bitmap (no pixel storage) for a null image.
  static CTraceBitmap ToTraceBitmap(const QImage& image);
  static QImage ToImage(const CTraceBitmap& bitmap);
};
