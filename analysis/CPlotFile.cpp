/*
 * Draws a picture with a caller's painting function on a white background and saves it. Paths
 * ending in .svg, in any case, go to an in-memory SVG generator whose bytes are written by file
 * replacement. Any other path becomes an RGB32 image saved by its extension. The off-screen
 * application lives for the whole call.
 */
#include "analysis/CPlotFile.h"
#include "common/picture/OffscreenApplication.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

#include <memory>

#include "common/CUtil.h"
#include "common/picture/CFileReplace.h"
#include "common/picture/CPictureWriter.h"

namespace {

bool IsSvg(const std::string& path) {
  // At least one character must come before the ending, so a path of just ".svg" is not taken as
  // SVG.
  return path.size() > 4 && CUtil::CompareNoCase(path.c_str() + path.size() - 4, ".svg") == 0;
}

}  // namespace

bool CPlotFile::Save(const std::string& path, int width, int height, const std::string& title, const Paint& paint,
                     std::string& error) {
  const std::unique_ptr<QGuiApplication> application = MakeOffscreenApplication();
  if (IsSvg(path)) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
      QSvgGenerator svg;
      svg.setOutputDevice(&buffer);
      svg.setSize(QSize(width, height));
      svg.setViewBox(QRect(0, 0, width, height));
      svg.setTitle(QString::fromStdString(title));
      QPainter p(&svg);
      p.fillRect(QRect(0, 0, width, height), Qt::white);
      paint(p);
    }
    const QByteArray& bytes = buffer.data();
    return CFileReplace::Write(path, bytes.constData(), static_cast<std::size_t>(bytes.size()), error);
  }
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter p(&image);
    paint(p);
  }
  if (CPictureWriter::SaveByExtension(image, path) != CPictureWriter::Result::Saved) {
    error = "cannot write the picture " + path;
    return false;
  }
  return true;
}
