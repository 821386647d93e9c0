/*
 * Writes a BMP file in one pass: the 14-byte file header and 40-byte info header first, then the
 * pixel rows in reverse order, each pixel's fourth byte dropped and each row zero-padded to a
 * multiple of four bytes.
 */
#include "common/picture/CBmpEncoder.h"

#include <limits>

namespace {

constexpr uint16_t kBmpType = 19778;  // "BM"
constexpr uint16_t kPlanes = 1;
constexpr uint16_t kBitsPerPixel = 24;
constexpr uint32_t kSourceBytesPerPixel = 4;
constexpr uint32_t kFileBytesPerPixel = 3;

// Both helpers store little-endian, the byte order of the BMP header fields.
void Put16(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

void Put32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i)
    at[i] = static_cast<uint8_t>(value >> (8 * i));
}

void WriteHeaders(uint8_t* out, int32_t width, int32_t height, uint32_t imageSize) {
  Put16(out + 0, kBmpType);
  Put32(out + 2, CBmpEncoder::kPixelOffset + imageSize);
  Put32(out + 6, 0);
  Put32(out + 10, CBmpEncoder::kPixelOffset);
  uint8_t* info = out + CBmpEncoder::kFileHeaderSize;
  Put32(info + 0, CBmpEncoder::kInfoHeaderSize);
  Put32(info + 4, static_cast<uint32_t>(width));
  Put32(info + 8, static_cast<uint32_t>(height));  // positive: rows bottom-up
  Put16(info + 12, kPlanes);
  Put16(info + 14, kBitsPerPixel);
  Put32(info + 16, 0);  // uncompressed
  Put32(info + 20, imageSize);
  Put32(info + 24, static_cast<uint32_t>(CBmpEncoder::kPixelsPerMetre));
  Put32(info + 28, static_cast<uint32_t>(CBmpEncoder::kPixelsPerMetre));
  Put32(info + 32, 0);
  Put32(info + 36, 0);
}

}  // namespace

uint32_t CBmpEncoder::RowStride(int32_t width) {
  // Width 5: 15 bytes round up to 16.
  return ((kFileBytesPerPixel * static_cast<uint32_t>(width) + 3) / 4) * 4;
}

std::vector<uint8_t> CBmpEncoder::Encode(const uint8_t* pixels, int32_t width, int32_t height,
                                         std::size_t bytesPerLine) {
  constexpr uint64_t kMaxFile = std::numeric_limits<uint32_t>::max();
  // A source line shorter than width times four bytes could not hold a row.
  if (pixels == nullptr || width <= 0 || height <= 0 ||
      bytesPerLine < static_cast<uint64_t>(width) * kSourceBytesPerPixel)
    return {};
  // Sizes are computed in 64 bits so a large width times height cannot wrap before the check
  // against the header's 32-bit size fields.
  const uint64_t stride = ((uint64_t{kFileBytesPerPixel} * static_cast<uint64_t>(width) + 3) / 4) * 4;
  const uint64_t imageSize = stride * static_cast<uint64_t>(height);
  if (imageSize + kPixelOffset > kMaxFile) return {};

  // Zero-filled, so the padding bytes at each row end stay zero.
  std::vector<uint8_t> file(kPixelOffset + imageSize, 0);
  WriteHeaders(file.data(), width, height, static_cast<uint32_t>(imageSize));
  for (int32_t row = 0; row < height; ++row) {
    // The positive height in the header means bottom-up rows, so file row 0 takes the last source
    // row.
    const uint8_t* src = pixels + static_cast<std::size_t>(height - 1 - row) * bytesPerLine;
    uint8_t* dst = file.data() + kPixelOffset + static_cast<std::size_t>(row) * stride;
    for (int32_t x = 0; x < width; ++x, src += kSourceBytesPerPixel, dst += kFileBytesPerPixel) {
      dst[0] = src[0];
      dst[1] = src[1];
      dst[2] = src[2];
    }
  }
  return file;
}
