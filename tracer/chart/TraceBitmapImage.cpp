/*
 * Converts between Qt images and trace bitmaps by copying 32-bit pixels one row at a time. Each
 * direction reverses the row order, because the bitmap stores its bottom row first. ToTraceBitmap
 * converts the image to RGB32 before copying. ToImage gives a null image for a bitmap whose depth
 * or pixel count does not match, and makes every pixel opaque.
 */
#include "tracer/chart/TraceBitmapImage.h"

#include <algorithm>

CTraceBitmap TraceBitmapImage::ToTraceBitmap(const QImage& image) {
  CTraceBitmap bitmap;
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  if (rgb.isNull()) return bitmap;
  bitmap.m_width = rgb.width();
  bitmap.m_height = rgb.height();
  bitmap.m_bitsPerPixel = 32;
  bitmap.m_pixels.resize(static_cast<std::size_t>(rgb.width()) * static_cast<std::size_t>(rgb.height()));
  for (int y = 0; y < rgb.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    // Picture row y goes to bitmap row height-1-y. In a 100-row picture, the top row 0 lands in
    // bitmap row 99.
    const std::size_t row = static_cast<std::size_t>(rgb.height() - 1 - y);
    std::copy(line, line + rgb.width(), bitmap.m_pixels.begin() + static_cast<std::ptrdiff_t>(row * rgb.width()));
  }
  return bitmap;
}

QImage TraceBitmapImage::ToImage(const CTraceBitmap& bitmap) {
  // Negative sizes are clamped to zero first. A bitmap that is 0 wide, or whose storage does not
  // hold width×height pixels, gives a null image.
  const std::size_t count = static_cast<std::size_t>(std::max(bitmap.m_width, 0)) * std::max(bitmap.m_height, 0);
  if (bitmap.m_bitsPerPixel != 32 || count == 0 || bitmap.m_pixels.size() != count) return {};
  QImage image(bitmap.m_width, bitmap.m_height, QImage::Format_RGB32);
  if (image.isNull()) return {};
  for (int y = 0; y < bitmap.m_height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    // Rows are read back bottom-first, and the alpha byte of each pixel is set to 0xFF.
    for (int x = 0; x < bitmap.m_width; ++x)
      line[x] = bitmap.Pixel(x, bitmap.m_height - 1 - y) | 0xFF000000u;
  }
  return image;
}
