#include "app/analysis/AnalysisExport.h"

#include "analysis/CResponseBuilder.h"
#include "common/picture/CFileReplace.h"

#include <cmath>
#include <cstdlib>

#include <sys/stat.h>

bool AnalysisExport::Capture(const std::function<bool(FILE*)>& writer, QByteArray& bytes) {
  char* buffer = nullptr;
  size_t size = 0;
  FILE* stream = open_memstream(&buffer, &size);
  if (stream == nullptr) return false;
  const bool written = writer(stream);
  const bool closed = std::fclose(stream) == 0;
  bytes = QByteArray(buffer, static_cast<qsizetype>(size));
  std::free(buffer);
  return written && closed;
}

bool AnalysisExport::Save(const QString& path, const QByteArray& bytes, QString& error) {
  // The shared replacement follows a link to its target, checks the folder and
  // refuses what is not a file; only the message for a non-file is the window's.
  const std::string native = path.toStdString();
  struct stat st {};
  if (::stat(native.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    error = QString("%1 is not a regular file").arg(path);
    return false;
  }
  std::string why;
  if (!CFileReplace::Write(native, bytes.constData(), static_cast<size_t>(bytes.size()), why)) {
    error = QString::fromStdString(why);
    return false;
  }
  return true;
}

bool AnalysisExport::SaveText(const QString& path, const std::function<bool(FILE*)>& writer, QString& error) {
  QByteArray bytes;
  if (!Capture(writer, bytes)) {
    error = QString("could not make the contents of %1").arg(path);
    return false;
  }
  return Save(path, bytes, error);
}
