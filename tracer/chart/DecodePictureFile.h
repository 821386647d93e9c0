#pragma once

#include <QImage>
#include <QString>

// Decodes a PNG, JPEG or BMP file of any bit depth into a 32-bit image
// (QImage::Format_RGB32: blue in the lowest byte, then green, then red).
// The colour channels of pictures with transparency are taken as they are.
// A null image when the file cannot be read or decoded.
QImage DecodePictureFile(const QString& path);
