#pragma once

#include <cstdint>
#include <vector>

// A picture in the form the extraction reads: 32-bit words with blue in the
// lowest byte, then green, then red; rows stored bottom row first.
struct CTraceBitmap {
  int m_width = 0;
  int m_height = 0;
  int m_bitsPerPixel = 0;
  std::vector<std::uint32_t> m_pixels;

  // Pixel of row `row` counted from the bottom.
  std::uint32_t Pixel(int column, int row) const {
    return m_pixels[static_cast<std::size_t>(row) * static_cast<std::size_t>(m_width) +
                    static_cast<std::size_t>(column)];
  }
};
