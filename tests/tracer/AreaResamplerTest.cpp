#include "tracer/CAreaResampler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {
constexpr std::uint32_t kGround = 0x102030;

// A picture given top row first, stored bottom row first.
CTraceBitmap Picture(int width, const std::vector<std::uint32_t>& topFirst) {
  CTraceBitmap bitmap;
  bitmap.m_width = width;
  bitmap.m_height = static_cast<int>(topFirst.size()) / width;
  bitmap.m_bitsPerPixel = 32;
  for (int row = bitmap.m_height - 1; row >= 0; --row)
    for (int x = 0; x < width; ++x)
      bitmap.m_pixels.push_back(topFirst[static_cast<std::size_t>(row * width + x)]);
  return bitmap;
}

std::uint32_t Grey(std::uint32_t level) { return level << 16 | level << 8 | level; }
}  // namespace

TEST(AreaResampler, AveragesTheAreaEachPixelCovers) {
  // 4 x 2 picture halved: each output pixel is the mean of a 2 x 2 block.
  const CTraceBitmap picture = Picture(4, {Grey(0), Grey(100), Grey(200), Grey(200),  //
                                           Grey(40), Grey(60), Grey(0), Grey(100)});
  const CTraceBitmap half = CAreaResampler::Resample(picture, {0, 0, 4, 2}, 2, 1, kGround);
  ASSERT_EQ(half.m_pixels.size(), 2u);
  EXPECT_EQ(half.Pixel(0, 0), Grey(50));
  EXPECT_EQ(half.Pixel(1, 0), Grey(125));
}

TEST(AreaResampler, FractionalEdgesAndGroundOutsideThePicture) {
  const CTraceBitmap picture = Picture(2, {Grey(0), Grey(200)});
  // Shifted by half a pixel: the middle output pixel straddles both.
  const CTraceBitmap shifted = CAreaResampler::Resample(picture, {-0.5, 0, 2.5, 1}, 3, 1, kGround);
  ASSERT_EQ(shifted.m_pixels.size(), 3u);
  EXPECT_EQ(shifted.Pixel(1, 0), Grey(100));
  // Half ground, half black picture at the left edge.
  EXPECT_EQ(shifted.Pixel(0, 0), (0x10 / 2) << 16 | (0x20 / 2) << 8 | (0x30 / 2));
  // Enlarged: rows below the picture are ground, rows within keep the picture.
  const CTraceBitmap tall = CAreaResampler::Resample(picture, {0, 0, 2, 2}, 2, 2, kGround);
  EXPECT_EQ(tall.Pixel(0, 0), kGround) << "bottom row";
  EXPECT_EQ(tall.Pixel(1, 1), Grey(200)) << "top row";
}

TEST(AreaResampler, RefusesEmptyBoxesAndOtherDepths) {
  CTraceBitmap picture = Picture(2, {Grey(0), Grey(200)});
  EXPECT_TRUE(CAreaResampler::Resample(picture, {1, 0, 1, 1}, 2, 1, kGround).m_pixels.empty());
  EXPECT_TRUE(CAreaResampler::Resample(picture, {0, 1, 2, 0}, 2, 1, kGround).m_pixels.empty());
  picture.m_bitsPerPixel = 24;
  EXPECT_TRUE(CAreaResampler::Resample(picture, {0, 0, 2, 1}, 2, 1, kGround).m_pixels.empty());
}
