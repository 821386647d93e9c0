/*
 * Saves a QImage as a PNG or BMP file, with the format chosen by the name's extension. Save
 * converts the picture to 32-bit RGB and encodes the whole file in memory: Qt's PNG writer fills a
 * QByteArray, or CBmpEncoder fills a byte vector. Only then are the bytes handed to
 * CFileReplace::Write, so an encoding failure never touches the disk. SaveByExtension splits a
 * full name and calls Save, and CanSave applies the same name rules before any picture exists.
 */
#include "common/picture/CPictureWriter.h"

#include "common/picture/CBmpEncoder.h"
#include "common/picture/CFileReplace.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>

#include <algorithm>
#include <cctype>

namespace {

const std::string kPng = "png";
const std::string kBmp = "bmp";

// Compares without regard to case. The size test comes first so std::equal never reads past b, and
// each char reaches tolower as unsigned char because a negative char is not a valid argument.
bool SameTextNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

// Always returns false, so a caller can return Fail(...) directly.
bool Fail(const std::string& path, const char* why, std::string& error) {
  error = "cannot write " + path + ": " + why;
  return false;
}

// The row stride is passed because a QImage row may hold padding beyond width × 4 bytes. An empty
// result is taken as the encoder refusing the picture.
bool WriteBmp(const QImage& working, const std::string& path, std::string& error) {
  const std::vector<uint8_t> file = CBmpEncoder::Encode(working.constBits(), working.width(), working.height(),
                                                        static_cast<std::size_t>(working.bytesPerLine()));
  if (file.empty()) return Fail(path, "the picture could not be encoded", error);
  return CFileReplace::Write(path, file.data(), file.size(), error);
}

bool WritePng(const QImage& working, const std::string& path, std::string& error) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::WriteOnly)) return Fail(path, "out of memory for the picture", error);
  QImageWriter writer(&buffer, "png");
  writer.setQuality(CPictureWriter::kPngQuality);
  if (!writer.write(working)) return Fail(path, "the picture could not be encoded", error);
  return CFileReplace::Write(path, bytes.constData(), static_cast<std::size_t>(bytes.size()), error);
}

}  // namespace

// Takes the text after the last dot anywhere in the path, so "dir.v2/curve" yields "v2/curve" and
// "curve." yields an empty string.
std::string CPictureWriter::Extension(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  return dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

std::string CPictureWriter::WithoutExtension(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  return dot == std::string::npos ? path : path.substr(0, dot);
}

bool CPictureWriter::CanSave(const std::string& path) {
  const std::string ext = Extension(path);
  return (SameTextNoCase(ext, kPng) || SameTextNoCase(ext, kBmp)) && path.size() <= kMaxPathLength;
}

CPictureWriter::Result CPictureWriter::SaveByExtension(const QImage& image, const std::string& path,
                                                       std::string* error) {
  const std::string ext = Extension(path);
  if (!CanSave(path)) {
    if (error != nullptr) Fail(path, "a picture's name ends in .png or .bmp", *error);
    return Result::Refused;
  }
  return Save(image, WithoutExtension(path), ext, error);
}

CPictureWriter::Result CPictureWriter::Save(const QImage& image, std::string base, std::string ext,
                                            std::string* error) {
  std::string ignored;
  std::string& why = error != nullptr ? *error : ignored;
  // Drops a doubled ending: base "curve.PNG" with ext "png" becomes "curve", which is then saved
  // as "curve.png".
  if (!ext.empty() && SameTextNoCase(Extension(base), ext)) base = WithoutExtension(base);
  if (ext.empty()) ext = kBmp;
  const bool bmp = SameTextNoCase(ext, kBmp);
  if (!bmp && !SameTextNoCase(ext, kPng)) return Result::Refused;
  const std::string fullPath = base + "." + ext;
  if (fullPath.size() > kMaxPathLength) return Result::Refused;

  // Both encoders work on 32-bit RGB pixels without transparency.
  const QImage working = image.convertToFormat(QImage::Format_RGB32);
  if (working.isNull()) {
    Fail(fullPath, "out of memory for the picture", why);
    return bmp ? Result::CopyFailed : Result::WriteFailed;
  }
  const bool written = bmp ? WriteBmp(working, fullPath, why) : WritePng(working, fullPath, why);
  return written ? Result::Saved : Result::WriteFailed;
}
