/*
 * Implements the chooser interface with QFileDialog. Open and save share RunFileDialog, which
 * differs between them only in accept mode and in whether the file must exist. The folder choice
 * goes through BrowseForFolder with the 518-byte buffer that function requires.
 */
#include "common/ui/CQtFileChooser.h"

#include "common/ui/BrowseForFolder.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

bool CQtFileChooser::OpenFile(const char* defaultExt, const char* pattern, const char* initialDir, std::string& path) {
  return RunFileDialog(false, defaultExt, pattern, initialDir, path);
}

bool CQtFileChooser::SaveFile(const char* defaultExt, const char* pattern, const char* initialDir, std::string& path) {
  return RunFileDialog(true, defaultExt, pattern, initialDir, path);
}

bool CQtFileChooser::ChooseFolder(const char* start, std::string& folder) {
  char result[518];
  if (!BrowseForFolder(m_owner, start, result)) return false;
  folder = result;
  return true;
}

bool CQtFileChooser::RunFileDialog(bool save, const char* defaultExt, const char* pattern, const char* initialDir,
                                   std::string& path) {
  QFileDialog dialog(m_owner);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setOption(QFileDialog::ReadOnly, false);
  dialog.setDefaultSuffix(QString::fromUtf8(defaultExt));
  // The pattern is the initial name; it also filters the list like a typed wild card.
  // A name without wild cards is offered in the file box instead.
  const QString initial = QString::fromUtf8(pattern);
  // A pattern with no * or ? is treated as a name. With pattern "curve.wav" and defaultExt "wav",
  // the dialog filters on "*.wav" and preselects "curve.wav"; a pattern of "*.wav" is used as the
  // filter itself.
  const bool offeredName = !initial.isEmpty() && !initial.contains('*') && !initial.contains('?');
  dialog.setNameFilter(offeredName ? "*." + QString::fromUtf8(defaultExt) : initial);
  const QString dir = QString::fromUtf8(initialDir != nullptr ? initialDir : "");
  if (!dir.isEmpty() && QFileInfo(dir).isDir()) dialog.setDirectory(dir);
  if (offeredName) dialog.selectFile(initial);
  if (dialog.exec() != QDialog::Accepted) return false;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return false;
  // Only the first selected name is returned, with native separators; toStdString converts it to
  // UTF-8.
  path = QDir::toNativeSeparators(chosen.first()).toStdString();
  return true;
}
