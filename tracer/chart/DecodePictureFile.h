#pragma once

#include <QImage>
#include <QString>

#include <string>

// Decodes a picture file of any bit depth into a 32-bit image
// (QImage::Format_RGB32: blue in the lowest byte, then green, then red): PNG,
// JPEG, BMP, GIF and whatever else Qt's image plugins read (TIFF and WebP with
// the image-formats plugins). The picture is turned as its EXIF orientation
// says, and transparent parts are laid on white, as a viewer shows them.
// A null image, with `why` set to one line, when the file cannot be read, is
// damaged, or is larger than a picture may be.
QImage DecodePictureFile(const std::string& path, std::string& why);
// The same for a name in the file system's encoding.
QImage DecodePictureFile(const QString& path);

// The picture formats this build reads, for a message: "BMP, GIF, JPEG, PNG".
std::string ReadablePictureFormats();
