#pragma once
// Pictures the window needs before its first paint, read without the cost of
// Qt's image plugins: a PNG read by name lets Qt probe every image-format
// plugin it finds (about ten libraries, WebP, TIFF and MNG among them),
// which takes longer than building the rest of the window.

#include <QPixmap>
#include <QString>

class QStyle;

class ResourceImages {
 public:
  // The PNG at `path` (a resource) read by Qt's own PNG reader alone; null
  // when it cannot be read.
  static QPixmap Png(const QString& path);
  // Interface thread, before the first paint: the frame picture the Fusion
  // style loads by name for every group box goes into the pixmap cache under
  // the name the style looks for, read as Png does. Another style, or a Qt
  // that names its cache entries otherwise, only loads it the usual way.
  static void PrimeStyleFrames(const QStyle& style);
};
