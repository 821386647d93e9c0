/*
 * String and file-system helpers that pick extensions, folders and chart names out of paths. It
 * also searches for a starting folder: the executable directory, then its parent, then the first
 * standard desktop location that exists.
 */
#include "tracer/ui/TracerPaths.h"

#include "common/CUtil.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <cctype>

namespace TracerPaths {

std::string LowerExtension(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos) return std::string();
  std::string ext = path.substr(dot + 1);
  for (char& c : ext)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

std::string FolderOf(const std::string& path) {
  // A directory is returned exactly as given and is not made absolute.
  if (IsDirectory(path)) return path;
  return QFileInfo(QString::fromStdString(path)).absolutePath().toStdString();
}

std::string ChartNameOf(const std::string& path) {
  const std::string stripped = CUtil::StripExtension(path.c_str());
  return CUtil::FileTitle(stripped.c_str());
}

bool IsDirectory(const std::string& path) { return !path.empty() && QFileInfo(QString::fromStdString(path)).isDir(); }

std::string StandardFolder(const std::string& fallback) {
  const QStandardPaths::StandardLocation order[] = {QStandardPaths::PicturesLocation, QStandardPaths::DocumentsLocation,
                                                    QStandardPaths::GenericDataLocation};
  for (const QStandardPaths::StandardLocation location : order) {
    const QString folder = QStandardPaths::writableLocation(location);
    if (!folder.isEmpty() && QDir(folder).exists()) return folder.toStdString();
  }
  return fallback;
}

namespace {
bool HoldsFiles(const std::string& folder, const std::vector<std::string>& extensions) {
  std::vector<std::string> found;
  CUtil::FindFiles(folder.c_str(), found, extensions);
  return !found.empty();
}
}  // namespace

std::string FolderWithFiles(const std::string& exeDir, const std::vector<std::string>& extensions) {
  if (HoldsFiles(exeDir, extensions)) return exeDir;
  if (exeDir.size() > 3) {
    // Cut at the last separator among the characters from the second-to-last down to the fourth.
    for (std::size_t i = exeDir.size() - 2; i >= 3; --i) {
      if (exeDir[i] != '/') continue;
      const std::string parent = exeDir.substr(0, i);
      if (HoldsFiles(parent, extensions)) return parent;
      break;
    }
  }
  // The executable directory is the last resort when no standard folder exists.
  return StandardFolder(exeDir);
}

}  // namespace TracerPaths
