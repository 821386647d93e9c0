/*
 * Builds a bitmap of 32-bit pixels all set to kPaper and paints rectangles, full-width rows and
 * full-height columns on it, each through Fill and its clipping.
 */
#include "tests/tracer/SyntheticCapture.h"

#include <algorithm>

SyntheticCapture::SyntheticCapture() {
  m_bitmap.m_width = kTraceColumns;
  m_bitmap.m_height = kTraceRows;
  m_bitmap.m_bitsPerPixel = 32;
  m_bitmap.m_pixels.assign(static_cast<std::size_t>(kTraceColumns) * kTraceRows, kPaper);
}

void SyntheticCapture::Fill(int c0, int c1, int r0, int r1, std::uint32_t colour) {
  // Ranges are clipped to the bitmap, so shapes may run off an edge; r0 > r1 or c0 > c1 paints
  // nothing.
  for (int r = std::max(r0, 0); r <= std::min(r1, kTopRow); ++r)
    for (int c = std::max(c0, 0); c <= std::min(c1, kTraceColumns - 1); ++c)
      m_bitmap.m_pixels[static_cast<std::size_t>(r) * kTraceColumns + c] = colour;
}

void SyntheticCapture::HorizontalLine(int row, int thickness, std::uint32_t colour) {
  Fill(0, kTraceColumns - 1, row, row + thickness - 1, colour);
}

void SyntheticCapture::VerticalLine(int column, int width, std::uint32_t colour) {
  Fill(column, column + width - 1, 0, kTopRow, colour);
}
