/*
 * Shows Qt's own, non-native folder dialog. The chosen folder is copied in native separators and
 * UTF-8 into the caller's 518-byte buffer, cut to 517 bytes plus a NUL.
 */
#include "common/ui/BrowseForFolder.h"

#include <QDir>
#include <QFileDialog>
#include <QWidget>
#include <cstring>

namespace {
constexpr int kResultBytes = 518;
constexpr int kMaxResultChars = 517;
constexpr int kMaxStartChars = 518;
constexpr int kOwnerWidthCap = 630;
constexpr int kOwnerHeightCap = 470;
constexpr int kExtraWidth = 60;
constexpr int kExtraHeight = 45;
}  // namespace

bool BrowseForFolder(QWidget* owner, const char* start, char* result) {
  if (result == nullptr) return false;
  // The whole buffer is zeroed first, so on a cancel the caller is left with an empty string.
  std::memset(result, 0, kResultBytes);

  QString startDir;
  if (start != nullptr && start[0] != '\0')
    startDir = QString::fromUtf8(start, static_cast<int>(strnlen(start, kMaxStartChars)));
  if (startDir.isEmpty()) startDir = QDir::currentPath();

  QFileDialog dialog(owner, QString::fromUtf8(kFolderChooserCaption), startDir);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly, true);
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setOption(QFileDialog::ReadOnly, true);  // no button for making a folder
  dialog.setWindowFlag(Qt::WindowContextHelpButtonHint, false);

  // At least as large as the owner's client area (capped), a little larger than its default.
  QSize size = dialog.sizeHint();
  // Example: a size hint of 500 × 300 grows to 560 × 345. With an 800 × 600 owner, the caps give
  // 630 × 470, which wins in both directions.
  int width = size.width() + kExtraWidth;
  int height = size.height() + kExtraHeight;
  if (owner != nullptr) {
    width = std::max(width, std::min(owner->width(), kOwnerWidthCap));
    height = std::max(height, std::min(owner->height(), kOwnerHeightCap));
  }
  dialog.resize(width, height);

  if (dialog.exec() != QDialog::Accepted) return false;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return false;
  const QByteArray path = QDir::toNativeSeparators(chosen.first()).toUtf8();
  const auto length = std::min<qsizetype>(path.size(), kMaxResultChars);
  std::memcpy(result, path.constData(), static_cast<size_t>(length));
  result[length] = '\0';
  // An empty path gives false even when the user confirmed the dialog.
  return length > 0;
}
