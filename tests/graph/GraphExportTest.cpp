// Saving the graph's picture: our BMP encoder, PNG through Qt, the naming rules, and
// files checked with readers nobody here wrote (ImageMagick, pngcheck).

#include "common/picture/CBmpEncoder.h"
#include "graph/CGraphExport.h"
#include "graph/CGraphPainter.h"
#include "tests/graph/GraphTestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

using namespace graphtest;
namespace fs = std::filesystem;

namespace {

// Reads the whole file as bytes and gives an empty vector when the file cannot be opened.
std::vector<uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Little-endian read. The top byte is cast to uint32_t before the 24-bit shift so that the shift
// is not done in signed int. For example, bytes 78, 0, 0, 0 give 78.
uint32_t Le32(const std::vector<uint8_t>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

uint16_t Le16(const std::vector<uint8_t>& b, std::size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }

// The command's output is thrown away; the std::system status is zero when the command succeeded.
int RunQuiet(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

// Decodes a picture file with ImageMagick into raw RGB bytes.
std::vector<uint8_t> DecodeWithImageMagick(const fs::path& picture, const fs::path& scratch) {
  // ImageMagick writes headerless 8-bit RGB rows, top row first, to a scratch file that is
  // overwritten on each call. A failed conversion returns an empty vector, which the callers
  // assert against.
  const fs::path raw = scratch / "decoded.rgb";
  if (RunQuiet("convert '" + picture.string() + "' -depth 8 'rgb:" + raw.string() + "'") != 0) return {};
  return ReadBytes(raw);
}

// Produces the same top-down RGB byte layout from a QImage, with alpha dropped, so that the two
// decodings compare byte for byte.
std::vector<uint8_t> RgbOf(const QImage& image) {
  std::vector<uint8_t> rgb;
  rgb.reserve(static_cast<std::size_t>(image.width() * image.height() * 3));
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      rgb.insert(rgb.end(),
                 {static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()), static_cast<uint8_t>(c.blue())});
    }
  return rgb;
}

class GraphExport : public ::testing::Test {
 protected:
  // The cursor is placed at column 400 before painting, so the painted image carries a read-out
  // that the export tests can see stripped out or kept.
  void SetUp() override {
    ASSERT_TRUE(m_dir.isValid());
    m_graph.ResetCurve();
    for (int i = 0; i < ResponseCurve::kMaxPoints; ++i)
      m_graph.AddPoint(-40.0 + 20.0 * std::sin(i / 60.0));
    m_painter.Plot().m_cursorColumn = 400;
    CGraphView view;
    view.m_graphCaption = "Export";
    ASSERT_TRUE(m_painter.Paint(view));
  }

  fs::path Path(const std::string& name) const { return fs::path(m_dir.path().toStdString()) / name; }
  // Uses SaveGraphImage's defaults, which leave the cursor read-out out of the file.
  bool Save(const std::string& name) { return CGraphExport::SaveGraphImage(m_painter, Path(name).string()); }
  // Counts every entry in the temporary directory, so a leftover temporary file shows up as one
  // too many.
  std::size_t FilesInDir() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(Path("")), fs::directory_iterator()));
  }

  AppGuard m_app;
  QTemporaryDir m_dir;
  ResponseCurve m_graph;
  // m_painter is built from m_graph, which works only because m_graph is declared before it.
  CGraphPainter m_painter{m_graph};
};

// Three 24-bit pixels take 9 bytes per row, padded to 12, so the file is 54 + 2 × 12 = 78 bytes.
// The header fields checked are: file size at offset 2, pixel data offset 54 at 10, info header
// size 40 at 14, width and height at 18 and 22, one plane, 24 bits, no compression, and 24 image
// bytes at 34.
TEST(BmpEncoder, HeadersPaddedRowsBottomUp) {
  // 3 x 2 pixels, BGRX rows top-down as an RGB32 image holds them, lines of 16 bytes.
  const uint8_t pixels[2][16] = {{1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 99, 99, 99, 99},
                                 {10, 11, 12, 0, 13, 14, 15, 0, 16, 17, 18, 0, 99, 99, 99, 99}};
  const std::vector<uint8_t> file = CBmpEncoder::Encode(&pixels[0][0], 3, 2, 16);
  ASSERT_EQ(file.size(), 54u + 2 * 12);
  EXPECT_EQ(Le16(file, 0), 19778);
  EXPECT_EQ(Le32(file, 2), 78u);
  EXPECT_EQ(Le32(file, 10), 54u);
  EXPECT_EQ(Le32(file, 14), 40u);
  EXPECT_EQ(Le32(file, 18), 3u);
  EXPECT_EQ(Le32(file, 22), 2u);
  EXPECT_EQ(Le16(file, 26), 1);
  EXPECT_EQ(Le16(file, 28), 24);
  EXPECT_EQ(Le32(file, 30), 0u);
  EXPECT_EQ(Le32(file, 34), 24u);
  EXPECT_EQ(Le32(file, 38), 2777u);
  EXPECT_EQ(Le32(file, 42), 2777u);
  const std::vector<uint8_t> rows(file.begin() + 54, file.end());
  // The bottom input row comes first. Each pixel keeps its first three bytes in order and drops
  // the fourth. Input bytes past the three pixels (the 99s) are ignored, and each output row ends
  // in three zero pad bytes.
  const std::vector<uint8_t> expected{10, 11, 12, 13, 14, 15, 16, 17, 18, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0};
  EXPECT_EQ(rows, expected);

  // 1065 × 3 = 3195 bytes, rounded up to a multiple of 4, gives 3196. A width of 0 gives nothing.
  // A width of 5 needs 20 bytes per line, more than the 16 given.
  EXPECT_EQ(CBmpEncoder::RowStride(1065), 3196u);
  EXPECT_TRUE(CBmpEncoder::Encode(&pixels[0][0], 0, 2, 16).empty());
  EXPECT_TRUE(CBmpEncoder::Encode(&pixels[0][0], 5, 2, 16).empty());  // lines too short
}

TEST_F(GraphExport, BmpDecodesToTheGraphPixels) {
  ASSERT_TRUE(Save("curve.bmp"));
  const std::vector<uint8_t> file = ReadBytes(Path("curve.bmp"));
  // The saved graph is 1065 × 455 pixels, so the file holds 455 padded rows of 3196 bytes after
  // the 54-byte headers.
  ASSERT_EQ(file.size(), 54u + 3196u * 455u);
  EXPECT_EQ(Le32(file, 2), file.size());
  EXPECT_EQ(Le32(file, 10), 54u);
  EXPECT_EQ(Le32(file, 18), 1065u);
  EXPECT_EQ(Le32(file, 22), 455u);
  EXPECT_EQ(Le16(file, 28), 24);
  EXPECT_EQ(Le32(file, 34), 3196u * 455u);
  const std::vector<uint8_t> decoded = DecodeWithImageMagick(Path("curve.bmp"), Path(""));
  ASSERT_FALSE(decoded.empty()) << "ImageMagick could not read the BMP";
  EXPECT_TRUE(decoded == RgbOf(m_painter.CaptureBitmap()));
}

TEST_F(GraphExport, PngPassesPngcheckAndDecodesToTheGraphPixels) {
  ASSERT_TRUE(Save("curve.png"));
  // pngcheck -q exits with zero only when it finds the file valid.
  EXPECT_EQ(RunQuiet("pngcheck -q '" + Path("curve.png").string() + "'"), 0);
  const std::vector<uint8_t> decoded = DecodeWithImageMagick(Path("curve.png"), Path(""));
  ASSERT_FALSE(decoded.empty()) << "ImageMagick could not read the PNG";
  EXPECT_TRUE(decoded == RgbOf(m_painter.CaptureBitmap()));
  // Fully compressed: a graph is a few tens of KB, not the 1.4 MB of stored pixels.
  EXPECT_LT(fs::file_size(Path("curve.png")), 64u * 1024u);
}

// The cursor read-out on screen stays out of a saved picture unless asked for.
TEST_F(GraphExport, CursorReadOutOnlyWhenAsked) {
  const QColor cursor = CGraphPalette::Colour(CGraphPalette::kCursor);
  // Counts pixels that exactly match the cursor colour; the on-screen image must have well over
  // 100 of them.
  auto cursorPixels = [&](const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        n += image.pixelColor(x, y) == cursor ? 1 : 0;
    return n;
  };
  ASSERT_GT(cursorPixels(m_painter.Image()), 100);
  ASSERT_TRUE(Save("plain.png"));
  // The true argument asks for the read-out, and that file must equal the on-screen image exactly.
  ASSERT_TRUE(CGraphExport::SaveGraphImage(m_painter, Path("cursor.png").string(), nullptr, true));
  const QImage plain(QString::fromStdString(Path("plain.png").string()));
  const QImage withCursor(QString::fromStdString(Path("cursor.png").string()));
  EXPECT_EQ(cursorPixels(plain), 0);
  EXPECT_EQ(withCursor.convertToFormat(QImage::Format_RGB32), m_painter.Image());
  EXPECT_EQ(m_painter.Plot().m_cursorColumn, 400);  // the screen keeps its cursor
}

TEST_F(GraphExport, NameDecidesFormatAndFile) {
  struct Case {
    const char* given;
    bool saved;
    const char* written;
    const char* magic;
  };
  // A doubled extension that repeats the same format is collapsed to one, and the last extension's
  // case is kept. Two different extensions are kept as written. An unknown extension, or none at
  // all, saves nothing. That leaves five files: a.png, b.PNG, c.Bmp, d.BMP and g.png.bmp.
  const Case cases[] = {
      {"a.png.png", true, "a.png", "\x89PNG"}, {"b.PNG", true, "b.PNG", "\x89PNG"}, {"c.Bmp", true, "c.Bmp", "BM"},
      {"d.bmp.BMP", true, "d.BMP", "BM"},      {"e.jpg", false, nullptr, nullptr},  {"f", false, nullptr, nullptr},
      {"g.png.bmp", true, "g.png.bmp", "BM"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Save(c.given), c.saved) << c.given;
    if (c.written == nullptr) {
      EXPECT_FALSE(fs::exists(Path(c.given))) << c.given;
      continue;
    }
    const std::vector<uint8_t> file = ReadBytes(Path(c.written));
    ASSERT_GE(file.size(), 4u) << c.given;
    // Compares the first bytes of the file with the format's signature; the size check above
    // guarantees four bytes are there to read.
    EXPECT_EQ(std::string(file.begin(), file.begin() + static_cast<long>(std::strlen(c.magic))), c.magic) << c.given;
  }
  EXPECT_FALSE(fs::exists(Path("a.png.png")));
  EXPECT_FALSE(fs::exists(Path("d.bmp.BMP")));
  EXPECT_EQ(FilesInDir(), 5u);  // nothing else, no temporary file left behind
  // A 304-byte file name is longer than the 255-byte name limit of common Linux file systems, so
  // the save must fail.
  const std::string longName = std::string(300, 'n') + ".png";
  EXPECT_FALSE(CGraphExport::SaveGraphImage(m_painter, "/tmp/" + longName));
}

TEST_F(GraphExport, SavingOverAFileReplacesIt) {
  // Only the new picture's size and a single entry may remain after saving over the older file.
  std::ofstream(Path("curve.bmp")) << "an older picture";
  ASSERT_TRUE(Save("curve.bmp"));
  EXPECT_EQ(fs::file_size(Path("curve.bmp")), 54u + 3196u * 455u);
  EXPECT_EQ(FilesInDir(), 1u);
}

TEST_F(GraphExport, FailedWriteKeepsTheOlderPicture) {
  const std::string older = "an older picture";
  std::ofstream(Path("curve.bmp")) << older;
  // A file size limit makes the write of the new picture fail part-way.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool saved1 = Save("curve.bmp");
  const bool saved2 = Save("curve.png");
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);

  EXPECT_FALSE(saved1);
  EXPECT_FALSE(saved2);
  const std::vector<uint8_t> file = ReadBytes(Path("curve.bmp"));
  EXPECT_EQ(std::string(file.begin(), file.end()), older);
  // The one entry is the untouched older curve.bmp; neither curve.png nor any temporary file
  // remains.
  EXPECT_EQ(FilesInDir(), 1u);  // the unfinished files are gone
}

// A real, small file system filled up: the save names the file and the
// system's reason, the older picture stays and nothing is left beside it.
// Mounting one takes root; this process's own mount namespace keeps it from
// everyone else and takes it away at exit.
TEST_F(GraphExport, AFullDiskIsNamedWithTheFileAndTheOlderPictureStays) {
  // unshare gives this process its own mount namespace. Marking "/" recursively private then keeps
  // the tmpfs mount from propagating outside it. Both must succeed before anything is mounted.
  if (::geteuid() != 0 || ::unshare(CLONE_NEWNS) != 0 ||
      ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    GTEST_SKIP() << "mounting a small file system needs root (and a mount namespace of its own)";
  }
  const fs::path disk = Path("disk");
  fs::create_directory(disk);
  // The tmpfs has only 64 KiB, which the filler then uses up.
  ASSERT_EQ(::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k"), 0) << std::strerror(errno);
  const std::string older = "an older picture";
  std::ofstream((disk / "curve.png").string()) << older;
  {
    // The rest of the space taken, as a full disk leaves it.
    std::ofstream filler((disk / "filler").string(), std::ios::binary);
    const std::vector<char> block(4096, 'x');
    // Flushing after each block makes the first failed write show as soon as the file system is
    // full, which ends the loop.
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
    }
  }
  for (const char* name : {"curve.png", "curve.bmp"}) {
    const std::string path = (disk / name).string();
    std::string error;
    EXPECT_FALSE(CGraphExport::SaveGraphImage(m_painter, path, nullptr, false, &error)) << name;
    // The error reports the full path followed by the system's text for ENOSPC.
    EXPECT_EQ(error, "cannot write " + path + ": No space left on device");
  }
  const std::vector<uint8_t> file = ReadBytes(disk / "curve.png");
  EXPECT_EQ(std::string(file.begin(), file.end()), older);
  // Only curve.png and filler may remain.
  EXPECT_EQ(std::distance(fs::directory_iterator(disk), fs::directory_iterator()), 2);
  ::umount(disk.c_str());
}

// A painter that has never painted has no image to save, and a missing folder also fails. Neither
// leaves a file behind.
TEST_F(GraphExport, NothingToSaveBeforeTheFirstPaintOrInAMissingFolder) {
  ResponseCurve graph;
  const CGraphPainter unpainted(graph);
  EXPECT_FALSE(CGraphExport::SaveGraphImage(unpainted, Path("x.png").string()));
  EXPECT_FALSE(Save("missing/x.png"));
  EXPECT_EQ(FilesInDir(), 0u);
}

}  // namespace
