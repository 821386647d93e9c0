#pragma once

#include "tracer/CTraceBitmap.h"
#include "tracer/CTraceFrame.h"

#include <cstdint>

// A 1000 x 250 capture on paper-coloured ground to paint test charts on; rows count from the bottom.
class SyntheticCapture {
 public:
  // Grey 245: light enough for the threshold statistics, unlike pure white.
  static constexpr std::uint32_t kPaper = 0xFFF5DC;
  static constexpr std::uint32_t kWhite = 0xFFFFFF;
  static constexpr std::uint32_t kBlack = 0x000000;
  static constexpr std::uint32_t kCurveBlue = 0x0000F0;
  static constexpr std::uint32_t kDecadeLine = 0xF03CF0;

  SyntheticCapture();

  // Fills columns [c0, c1] and rows [r0, r1], inclusive.
  void Fill(int c0, int c1, int r0, int r1, std::uint32_t colour);
  void HorizontalLine(int row, int thickness, std::uint32_t colour = kBlack);
  void VerticalLine(int column, int width, std::uint32_t colour = kBlack);
  // A curve three rows thick centred on rowAt(c) for columns [c0, c1].
  template <typename F>
  void Curve(int c0, int c1, F rowAt, std::uint32_t colour = kCurveBlue) {
    for (int c = c0; c <= c1; ++c) {
      const int r = rowAt(c);
      Fill(c, c, r - 1, r + 1, colour);
    }
  }

  CTraceBitmap m_bitmap;
};
