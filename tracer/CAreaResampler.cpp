/*
 * Scales a box of a 32-bit picture to a new size by area averaging. Coverage splits each axis of
 * the box into equal output intervals and lists every source index each one overlaps, with the
 * overlap length. Resample then walks the output rows, adding every row span times column span
 * product of colour and weight, with ground colour for indices outside the picture. Pack divides
 * each sum by the covered area. Source and result both store rows bottom first.
 */
#include "tracer/CAreaResampler.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {
using Colour = std::array<double, 3>;

// One source index and how much of it an output pixel covers; index -1 is
// outside the picture.
struct Span {
  int m_index;
  double m_weight;
};

// Example: start 0, end 3, 2 outputs gives scale 1.5; output 0 covers [0, 1.5) as index 0 weight 1
// and index 1 weight 0.5, and output 1 covers index 1 weight 0.5 and index 2 weight 1. Indices
// outside 0..sourceSize-1 keep their weight but become -1.
std::vector<std::vector<Span>> Coverage(double start, double end, int outputs, int sourceSize) {
  std::vector<std::vector<Span>> coverage(static_cast<std::size_t>(outputs));
  const double scale = (end - start) / outputs;
  for (int o = 0; o < outputs; ++o) {
    const double from = start + o * scale;
    const double to = from + scale;
    for (int i = static_cast<int>(std::floor(from)); i < static_cast<int>(std::ceil(to)); ++i) {
      const double weight = std::min(to, i + 1.0) - std::max(from, static_cast<double>(i));
      if (weight > 0.0) coverage[static_cast<std::size_t>(o)].push_back({i >= 0 && i < sourceSize ? i : -1, weight});
    }
  }
  return coverage;
}

// Splits 0xRRGGBB into red, green and blue; the top byte is ignored.
Colour Channels(std::uint32_t pixel) {
  return {static_cast<double>((pixel >> 16) & 0xFF), static_cast<double>((pixel >> 8) & 0xFF),
          static_cast<double>(pixel & 0xFF)};
}

std::uint32_t Pack(const Colour& colour, double area) {
  std::uint32_t pixel = 0;
  for (double channel : colour) {
    // Rounds half up after dividing by the area, then clamps; a sum of 301 over area 2 gives
    // floor(151.0) = 151.
    const double value = std::clamp(std::floor(channel / area + 0.5), 0.0, 255.0);
    pixel = (pixel << 8) | static_cast<std::uint32_t>(value);
  }
  return pixel;
}

void Accumulate(Colour& sum, const Colour& colour, double weight) {
  for (std::size_t k = 0; k < sum.size(); ++k)
    sum[k] += colour[k] * weight;
}
}  // namespace

CTraceBitmap CAreaResampler::Resample(const CTraceBitmap& source, const CPictureBox& box, int width, int height,
                                      std::uint32_t ground) {
  CTraceBitmap result;
  // Negative dimensions count as 0, so the size check below rejects them unless the pixel vector
  // is empty.
  const std::size_t sourceCount =
      static_cast<std::size_t>(std::max(source.m_width, 0)) * static_cast<std::size_t>(std::max(source.m_height, 0));
  // The negated comparisons also reject NaN box edges.
  if (source.m_bitsPerPixel != 32 || source.m_pixels.size() != sourceCount || width <= 0 || height <= 0 ||
      !(box.m_right > box.m_left) || !(box.m_bottom > box.m_top))
    return result;

  const auto columns = Coverage(box.m_left, box.m_right, width, source.m_width);
  const auto rows = Coverage(box.m_top, box.m_bottom, height, source.m_height);
  const Colour groundColour = Channels(ground);
  result.m_width = width;
  result.m_height = height;
  result.m_bitsPerPixel = 32;
  result.m_pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));

  std::vector<Colour> line(static_cast<std::size_t>(width));
  for (int j = 0; j < height; ++j) {
    std::fill(line.begin(), line.end(), Colour{});
    double rowArea = 0.0;
    for (const Span& rowSpan : rows[static_cast<std::size_t>(j)]) {
      // Outside spans count too, so rowArea times columnArea is the whole area of the output pixel
      // and Pack's division gives a true mean.
      rowArea += rowSpan.m_weight;
      for (int c = 0; c < width; ++c) {
        for (const Span& columnSpan : columns[static_cast<std::size_t>(c)]) {
          const bool inside = rowSpan.m_index >= 0 && columnSpan.m_index >= 0;
          // Picture rows are stored bottom first; the box counts from the top.
          const Colour colour =
              inside ? Channels(source.Pixel(columnSpan.m_index, source.m_height - 1 - rowSpan.m_index)) : groundColour;
          Accumulate(line[static_cast<std::size_t>(c)], colour, rowSpan.m_weight * columnSpan.m_weight);
        }
      }
    }
    // Output row j counts from the box top, but storage is bottom first, so it is written
    // mirrored.
    const std::size_t outRow = static_cast<std::size_t>(height - 1 - j);
    for (int c = 0; c < width; ++c) {
      double columnArea = 0.0;
      for (const Span& columnSpan : columns[static_cast<std::size_t>(c)])
        columnArea += columnSpan.m_weight;
      result.m_pixels[outRow * static_cast<std::size_t>(width) + static_cast<std::size_t>(c)] =
          Pack(line[static_cast<std::size_t>(c)], rowArea * columnArea);
    }
  }
  return result;
}
