#include "app/ResourceImages.h"

#include <QDateTime>
#include <QFileInfo>
#include <QImageReader>
#include <QPixmapCache>
#include <QStyle>

namespace {

const char* const kGroupBoxFrame = ":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png";

// A value as QPixmap::load writes it into its cache names: each byte in
// memory order, low hex digit first.
template <typename T>
void AppendCacheHex(QString& name, T value) {
  static const char kDigits[] = "0123456789abcdef";
  const auto* byte = reinterpret_cast<const unsigned char*>(&value);
  for (unsigned i = 0; i < sizeof(T); ++i) {
    name += QLatin1Char(kDigits[byte[i] & 0xf]);
    name += QLatin1Char(kDigits[byte[i] >> 4]);
  }
}

// The cache name QPixmap::load gives a file read into a plain pixmap: the
// path, its time and its size.
QString LoadCacheName(const QFileInfo& file) {
  constexpr unsigned kPlainPixmap = 0;
  QString name = QStringLiteral("qt_pixmap") + file.absoluteFilePath();
  AppendCacheHex(name, static_cast<unsigned>(file.lastModified().toSecsSinceEpoch()));
  AppendCacheHex(name, static_cast<unsigned long long>(file.size()));
  AppendCacheHex(name, kPlainPixmap);
  return name;
}

}  // namespace

QPixmap ResourceImages::Png(const QString& path) {
  QImageReader reader(path, "png");
  reader.setAutoDetectImageFormat(false);
  return QPixmap::fromImage(reader.read());
}

void ResourceImages::PrimeStyleFrames(const QStyle& style) {
  if (style.name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0) return;
  const QFileInfo frame(QString::fromLatin1(kGroupBoxFrame));
  if (!frame.exists()) return;
  const QString name = LoadCacheName(frame);
  QPixmap cached;
  if (QPixmapCache::find(name, &cached)) return;
  const QPixmap read = Png(frame.filePath());
  if (!read.isNull()) QPixmapCache::insert(name, read);
}
