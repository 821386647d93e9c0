/*
 * Decodes a picture file into an opaque RGB32 QImage, or returns a null image and says why in
 * `why`. The file is read whole with stdio, its format is detected by QImageReader, and its header
 * size is checked against Qt's allocation limit before any decoding. A process-wide Qt message
 * handler, armed through the thread-local t_damage only during the read, turns JPEG warnings into
 * a damaged-file error. Pictures with alpha are flattened onto white.
 */
#include "tracer/chart/DecodePictureFile.h"
#include "common/CUtil.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImageReader>
#include <QLoggingCategory>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

namespace {

// ORed into a fully opaque pixel to set its alpha byte in the RGB32 result.
constexpr QRgb kOpaque = 0xFF000000u;
constexpr int kWhite = 255;
constexpr qint64 kBytesPerMegabyte = 1024 * 1024;
constexpr qint64 kDecodedBytesPerPixel = 4;

// libjpeg's warnings ("Corrupt JPEG data", "Premature end of JPEG file") are
// the only sign of a damaged JPEG: Qt still returns a picture. They are
// caught while this thread decodes; everything else goes on as before.
thread_local std::string* t_damage = nullptr;
// The handler that was installed before CatchDamage; every message not caught goes on to it.
QtMessageHandler g_previous = nullptr;

void CatchDamage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  const bool jpeg = context.category != nullptr && std::strstr(context.category, "imageio.jpeg") != nullptr;
  // Only warnings count, and only from the JPEG image category or with JPEG in their text, while a
  // read on this thread has set t_damage.
  if (t_damage != nullptr && type == QtWarningMsg && (jpeg || text.contains("JPEG"))) {
    // The first warning is kept and later ones are swallowed.
    if (t_damage->empty()) *t_damage = text.trimmed().toStdString();
    return;
  }
  if (g_previous != nullptr) g_previous(type, context, text);
}

// Installed once for the process; it passes on what it does not catch.
void WatchForDamage() {
  // A function-local static is initialised once, even across threads, so the handler is installed
  // a single time.
  static const bool installed = [] {
    g_previous = qInstallMessageHandler(CatchDamage);
    return true;
  }();
  (void)installed;
}

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

bool ReadWhole(const std::string& path, QByteArray& bytes, std::string& why) {
  // By its bytes: a name that is not valid UTF-8 still opens.
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    why = "cannot read " + path + ": " + CUtil::ErrorText(errno);
    return false;
  }
  char block[65536];
  size_t got = 0;
  // Reads in 64 KiB blocks until fread returns 0; ferror then separates a read failure from the
  // end of the file.
  while ((got = std::fread(block, 1, sizeof block, file)) > 0)
    bytes.append(block, static_cast<qsizetype>(got));
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) why = "cannot read " + path;
  return !failed;
}

// Straight colours laid on white by their opacity.
QImage OnWhite(const QImage& image) {
  const QImage straight = image.convertToFormat(QImage::Format_ARGB32);
  QImage result(straight.size(), QImage::Format_RGB32);
  if (straight.isNull() || result.isNull()) return {};
  // Rounded blend of a colour toward white by alpha. Example: red 200 at alpha 128 gives (200 x
  // 128 + 255 x 127 + 127) / 255 = 227.
  const auto blend = [](int colour, int alpha) { return (colour * alpha + kWhite * (kWhite - alpha) + 127) / kWhite; };
  for (int y = 0; y < straight.height(); ++y) {
    const auto* from = reinterpret_cast<const QRgb*>(straight.constScanLine(y));
    auto* to = reinterpret_cast<QRgb*>(result.scanLine(y));
    for (int x = 0; x < straight.width(); ++x) {
      const int a = qAlpha(from[x]);
      // Fully opaque pixels are copied unchanged, with only their alpha byte set to opaque.
      to[x] = a == kWhite ? from[x] | kOpaque
                          : qRgb(blend(qRed(from[x]), a), blend(qGreen(from[x]), a), blend(qBlue(from[x]), a));
    }
  }
  return result;
}

}  // namespace

std::string ReadablePictureFormats() {
  std::set<std::string> names;
  for (const QByteArray& format : QImageReader::supportedImageFormats()) {
    std::string name = format.toUpper().toStdString();
    // Aliases are merged so each format is listed once, and the set keeps the list sorted.
    if (name == "JPG") name = "JPEG";
    if (name == "TIF") name = "TIFF";
    names.insert(name);
  }
  std::string list;
  for (const std::string& name : names)
    list += (list.empty() ? "" : ", ") + name;
  return list;
}

QImage DecodePictureFile(const std::string& path, std::string& why) {
  why.clear();
  QByteArray bytes;
  if (!ReadWhole(path, bytes, why)) return {};
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(true);
  // The buffer carries no file name, so the format is detected from the bytes.
  const QByteArray format = reader.format();
  if (format.isEmpty()) {
    why = path + " is not a picture in a format read here (" + ReadablePictureFormats() + ")";
    return {};
  }
  // The size is known from the header: a picture over Qt's limit is refused
  // with the numbers instead of "could not load".
  const QSize size = reader.size();
  // allocationLimit is in megabytes, and 0 means no limit, hence the limit > 0 test.
  const qint64 limit = static_cast<qint64>(QImageReader::allocationLimit()) * kBytesPerMegabyte;
  // Example: 10000 x 8000 pixels x 4 bytes is 320,000,000 bytes, about 305 MB, which is refused
  // under a 256 MB limit.
  if (size.isValid() && limit > 0 &&
      static_cast<qint64>(size.width()) * size.height() * kDecodedBytesPerPixel > limit) {
    char text[256];
    std::snprintf(text, sizeof text,
                  " is %d x %d pixels: decoded it would take %lld MB, more than the %d MB a picture may take",
                  size.width(), size.height(),
                  static_cast<long long>(static_cast<qint64>(size.width()) * size.height() * kDecodedBytesPerPixel /
                                         kBytesPerMegabyte),
                  QImageReader::allocationLimit());
    why = path + text;
    return {};
  }
  WatchForDamage();
  std::string damage;
  // t_damage points at this local only during read() and is cleared before damage goes out of
  // scope.
  t_damage = &damage;
  QImage image = reader.read();
  t_damage = nullptr;
  // A damage warning fails the decode even when Qt returned an image.
  if (!damage.empty()) {
    why = path + " is damaged (" + damage + ")";
    return {};
  }
  if (image.isNull()) {
    why = path + " cannot be decoded as " + Lower(format.toStdString()) + ": " + reader.errorString().toStdString();
    return {};
  }
  // Without alpha the image only needs converting to RGB32.
  if (!image.hasAlphaChannel()) return image.convertToFormat(QImage::Format_RGB32);
  return OnWhite(image);
}

QImage DecodePictureFile(const QString& path) {
  std::string why;
  // encodeName gives the file system's byte form of the name, which the std::string overload opens
  // as it is.
  return DecodePictureFile(QFile::encodeName(path).toStdString(), why);
}
