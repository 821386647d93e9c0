/*
 * Checks that DecodePictureFile turns pictures of any depth, format and transparency into 32-bit
 * RGB images, that unreadable files give a null image, and that TraceBitmapImage stores a picture
 * bottom row first and converts it back unchanged. Most tests save a 3 x 2 picture of known
 * colours in some format, decode it and compare it pixel by pixel through ExpectTestPicture.
 */
#include "tests/common/TempDir.h"
#include "tracer/chart/DecodePictureFile.h"
#include "tracer/chart/TraceBitmapImage.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
// The test picture: 3 x 2 pixels, top row red, green, blue; bottom row white,
// black, grey.
const QRgb kColours[2][3] = {{qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)},
                             {qRgb(255, 255, 255), qRgb(0, 0, 0), qRgb(128, 128, 128)}};

// Drawn in RGB32 and then converted; for Indexed8 the flags ask for no dithering, so each pixel
// keeps one palette colour rather than a mix.
QImage TestPicture(QImage::Format format) {
  QImage image(3, 2, QImage::Format_RGB32);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      image.setPixel(x, y, kColours[y][x]);
  if (format == QImage::Format_Indexed8) return image.convertToFormat(format, Qt::ThresholdDither | Qt::AvoidDither);
  return image.convertToFormat(format);
}

// Appends the low size bytes of value, lowest first as BMP headers store them: 0x12345678 with
// size 4 gives 78 56 34 12.
void PutLe(std::string& bytes, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i)
    bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A BMP file written by hand, for depths Qt does not write itself.
std::string Bmp(int width, int height, int bits, const std::vector<QRgb>& palette, const std::string& pixels) {
  // Pixel data starts after the 14-byte file header, the 40-byte info header and 4 bytes per
  // palette entry; 16 entries give 14 + 40 + 64 = 118.
  const std::uint32_t offset = 14 + 40 + 4 * static_cast<std::uint32_t>(palette.size());
  std::string bytes = "BM";
  // Whole file size, followed by 4 reserved zero bytes.
  PutLe(bytes, offset + static_cast<std::uint32_t>(pixels.size()), 4);
  PutLe(bytes, 0, 4);
  PutLe(bytes, offset, 4);
  PutLe(bytes, 40, 4);
  PutLe(bytes, static_cast<std::uint32_t>(width), 4);
  // A positive height means rows are stored bottom first.
  PutLe(bytes, static_cast<std::uint32_t>(height), 4);
  PutLe(bytes, 1, 2);
  PutLe(bytes, static_cast<std::uint32_t>(bits), 2);
  // Compression 0: pixels are stored plain.
  PutLe(bytes, 0, 4);
  PutLe(bytes, static_cast<std::uint32_t>(pixels.size()), 4);
  PutLe(bytes, 2835, 4);
  PutLe(bytes, 2835, 4);
  // Colours used is the palette size; the zero after it counts every colour as important.
  PutLe(bytes, static_cast<std::uint32_t>(palette.size()), 4);
  PutLe(bytes, 0, 4);
  for (QRgb colour : palette)
    PutLe(bytes, colour & 0xFFFFFFu, 4);
  return bytes + pixels;
}

// The decoder must give a non-null 3 x 2 RGB32 image with every channel within tolerance of
// kColours.
void ExpectTestPicture(const QImage& image, int tolerance, const std::string& name) {
  ASSERT_FALSE(image.isNull()) << name;
  EXPECT_EQ(image.format(), QImage::Format_RGB32) << name;
  ASSERT_EQ(image.size(), QSize(3, 2)) << name;
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) {
      const QRgb got = image.pixel(x, y);
      const QRgb want = kColours[y][x];
      EXPECT_NEAR(qRed(got), qRed(want), tolerance) << name << " " << x << "," << y;
      EXPECT_NEAR(qGreen(got), qGreen(want), tolerance) << name << " " << x << "," << y;
      EXPECT_NEAR(qBlue(got), qBlue(want), tolerance) << name << " " << x << "," << y;
    }
  }
}
}  // namespace

TEST(PictureDecode, EveryDepthBecomes32Bits) {
  TempDir dir;
  struct Case {
    const char* file;
    QImage::Format format;
    int tolerance;
  };
  const Case cases[] = {
      {"rgb.png", QImage::Format_RGB888, 0},       {"palette.png", QImage::Format_Indexed8, 0},
      {"rgb24.bmp", QImage::Format_RGB888, 0},     {"rgb32.bmp", QImage::Format_RGB32, 0},
      {"palette.bmp", QImage::Format_Indexed8, 0},
  };
  for (const Case& test : cases) {
    const QString path = QString::fromStdString(dir.Path(test.file));
    // Quality 100 only matters to lossy writers; every lossless case must come back with tolerance
    // 0.
    ASSERT_TRUE(TestPicture(test.format).save(path, nullptr, 100)) << test.file;
    ExpectTestPicture(DecodePictureFile(path), test.tolerance, test.file);
  }
}

TEST(PictureDecode, JpegPictures) {
  // Blocks of 16 x 16 pixels, so the colours survive chroma subsampling.
  TempDir dir;
  const QString path = QString::fromStdString(dir.Path("photo.jpg"));
  // Scaling to 48 x 32 turns each pixel into a 16 x 16 block; after decoding, scaling back to 3 x
  // 2 reduces each block to one pixel, and 12 levels absorb the JPEG loss.
  ASSERT_TRUE(TestPicture(QImage::Format_RGB32).scaled(48, 32).save(path, "JPG", 100));
  const QImage decoded = DecodePictureFile(path);
  ASSERT_EQ(decoded.size(), QSize(48, 32));
  ExpectTestPicture(decoded.scaled(3, 2), 12, "jpeg");
}

TEST(PictureDecode, FourBitPicturesOfOddWidthKeepTheirLastColumn) {
  TempDir dir;
  // Palette index 1 + 3y + x holds the colour at (x, y), so indices 1 to 3 are the top row and 4
  // to 6 the bottom one; index 0 stays black.
  std::vector<QRgb> palette(16, 0);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      palette[static_cast<std::size_t>(1 + 3 * y + x)] = kColours[y][x];
  // Rows bottom first, two pixels a byte (high half first), rows padded to 4 bytes.
  const std::string pixels("\x45\x60\x00\x00\x12\x30\x00\x00", 8);
  // Three 4-bit pixels fill one and a half bytes, so the last column shares its byte with padding
  // and is lost by a decoder that reads only whole pixel pairs.
  TempDir::WriteFile(dir.Path("four.bmp"), Bmp(3, 2, 4, palette, pixels));
  ExpectTestPicture(DecodePictureFile(QString::fromStdString(dir.Path("four.bmp"))), 0, "4-bit");
}

// As a viewer shows them: a chart on a transparent background reads as one on white.
TEST(PictureDecode, TransparentPixelsAreLaidOnWhite) {
  TempDir dir;
  QImage image(2, 1, QImage::Format_ARGB32);
  // A fully transparent pixel must come out pure white, whatever its colour.
  image.setPixel(0, 0, qRgba(10, 20, 30, 0));
  image.setPixel(1, 0, qRgba(200, 100, 50, 128));
  const QString path = QString::fromStdString(dir.Path("alpha.png"));
  ASSERT_TRUE(image.save(path));
  const QImage decoded = DecodePictureFile(path);
  ASSERT_EQ(decoded.format(), QImage::Format_RGB32);
  EXPECT_EQ(decoded.pixel(0, 0), qRgb(255, 255, 255));
  // Alpha 128 blends with white as c × 128/255 + 127: red 200 gives 100.4 + 127, about 227, then
  // green 177 and blue 152.
  EXPECT_EQ(decoded.pixel(1, 0), qRgb(227, 177, 152));
}

TEST(PictureDecode, UnreadableFilesGiveNoPicture) {
  TempDir dir;
  TempDir::WriteFile(dir.Path("text.png"), "not a picture\n");
  ASSERT_TRUE(TestPicture(QImage::Format_RGB32).save(QString::fromStdString(dir.Path("whole.png"))));
  // A file that starts as a valid PNG but is cut short after 40 bytes.
  TempDir::WriteFile(dir.Path("cut.png"), TempDir::ReadFile(dir.Path("whole.png")).substr(0, 40));
  for (const char* name : {"text.png", "cut.png", "missing.png"})
    EXPECT_TRUE(DecodePictureFile(QString::fromStdString(dir.Path(name))).isNull()) << name;
}

TEST(PictureDecode, TraceBitmapsStoreTheBottomRowFirst) {
  const CTraceBitmap bitmap = TraceBitmapImage::ToTraceBitmap(TestPicture(QImage::Format_RGB32));
  ASSERT_EQ(bitmap.m_width, 3);
  ASSERT_EQ(bitmap.m_height, 2);
  EXPECT_EQ(bitmap.m_bitsPerPixel, 32);
  // Pixel(0, 0) reads the first stored row, which must be the bottom-left white of the picture,
  // and Pixel(2, 1) its top-right blue; the top byte is masked off so only colour is compared.
  EXPECT_EQ(bitmap.Pixel(0, 0) & 0xFFFFFFu, kColours[1][0] & 0xFFFFFFu);
  EXPECT_EQ(bitmap.Pixel(2, 1) & 0xFFFFFFu, kColours[0][2] & 0xFFFFFFu);
  // Converting back must reproduce the RGB32 picture exactly, with its rows top first again.
  EXPECT_EQ(TraceBitmapImage::ToImage(bitmap), TestPicture(QImage::Format_RGB32));
}
