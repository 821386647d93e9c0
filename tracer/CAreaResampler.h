#pragma once

#include "tracer/CTraceBitmap.h"

#include <cstdint>

// A box of a picture in pixel coordinates, y growing downwards; pixel (x, y)
// covers [x, x + 1) x [y, y + 1), so fractional edges cut pixels.
struct CPictureBox {
  double m_left = 0.0;
  double m_top = 0.0;
  double m_right = 0.0;
  double m_bottom = 0.0;
};

// Stretches a box of a picture to a new size by area averaging: every output
// pixel is the mean of the picture area it covers. Parts of the box outside
// the picture count as the given ground colour.
class CAreaResampler {
 public:
  virtual ~CAreaResampler() = default;

  // An empty bitmap when the source is not 32 bits or the box is empty.
  static CTraceBitmap Resample(const CTraceBitmap& source, const CPictureBox& box, int width, int height,
                               std::uint32_t ground);
};
