#pragma once

#include <string>

class QImage;

// Saves a picture as PNG (Qt's encoder) or BMP (our own encoder). The extension of
// the name chooses the format; an existing file is replaced only once the new one
// is complete.
class CPictureWriter {
 public:
  enum class Result {
    Saved,
    Refused,      // not a .png or .bmp name, or a name too long
    CopyFailed,   // the 32-bit working copy of the picture could not be made
    WriteFailed,  // encoding or writing failed; an older file is untouched
  };

  static constexpr std::size_t kMaxPathLength = 4095;  // PATH_MAX less its NUL
  // Qt's PNG quality 0 is zlib's strongest compression: same pixels, fewest bytes.
  static constexpr int kPngQuality = 0;

  // The extension of path ("png" or "bmp", any case) chooses the format.
  // `error`, when given, receives why it failed: "cannot write PATH: reason"
  // (the system's reason for a file that could not be written, a full disk).
  static Result SaveByExtension(const QImage& image, const std::string& path, std::string* error = nullptr);
  // Whether SaveByExtension takes that name, known before any picture is made.
  static bool CanSave(const std::string& path);

  // Saves under base + "." + ext; a base that already ends with "." + ext loses that
  // ending (curve.png.png is saved as curve.png); an empty ext means "bmp".
  static Result Save(const QImage& image, std::string base, std::string ext, std::string* error = nullptr);

  // The text after the last "." of path, empty when there is none.
  static std::string Extension(const std::string& path);
  // path without its last "." and what follows it.
  static std::string WithoutExtension(const std::string& path);
};
