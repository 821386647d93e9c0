#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Encodes a 32-bit picture (bytes blue, green, red, unused; rows top-down, as an
// RGB32 image holds them in memory) as an uncompressed 24-bit BMP file.
class CBmpEncoder {
 public:
  static constexpr uint32_t kFileHeaderSize = 14;
  static constexpr uint32_t kInfoHeaderSize = 40;
  static constexpr uint32_t kPixelOffset = kFileHeaderSize + kInfoHeaderSize;
  static constexpr int32_t kPixelsPerMetre = 2777;

  // Bytes of one 24-bit row padded to a multiple of 4.
  static uint32_t RowStride(int32_t width);

  // The whole file; empty when the size is not positive or too large for the format.
  static std::vector<uint8_t> Encode(const uint8_t* pixels, int32_t width, int32_t height, std::size_t bytesPerLine);
};
