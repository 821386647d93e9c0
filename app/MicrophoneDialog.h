#pragma once
// The microphone selection dialog: the calibration directory,
// the list of calibration files found there and the chosen file's response.
#include <QDialog>

#include <cstdint>
#include <string>

class CFileChooser;
class MicrophonePreview;
class PhonometricaApp;
class CPrompt;
class RadioList;
class QLabel;
class QLineEdit;
class QFileSystemWatcher;
class QTimer;

class MicrophoneDialog : public QDialog {
  Q_OBJECT
 public:
  MicrophoneDialog(PhonometricaApp& app, CPrompt& prompt, CFileChooser& files, QWidget* parent = nullptr);

  int32_t FillList();
  void LoadPreview(int32_t index);
  void SelectDirectory();
  void Apply();
  void CancelSelection();
  MicrophonePreview* Preview() { return m_preview; }
  RadioList* List() { return m_list; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildControls();
  // A refused file: the message, then the list, name and preview back on the
  // last microphone whose curve was shown (or on none).
  void RejectCurve(const std::string& path);
  void ShowRow(int32_t row);
  // The folders changed on disk (a file saved by Curvitrace): listed again,
  // the chosen row kept.
  void FoldersChanged();
  void WatchFolders();
  void SetSelected(int32_t index);
  int32_t Selected() const;

  PhonometricaApp& m_app;
  CPrompt& m_prompt;
  CFileChooser& m_files;
  QLineEdit* m_dirBox = nullptr;      // 1044
  QLabel* m_nameLabel = nullptr;      // 1007
  QLabel* m_examplesLabel = nullptr;  // where the example files lie
  QFileSystemWatcher* m_watcher = nullptr;
  QTimer* m_settle = nullptr;              // a burst of changes is read once
  RadioList* m_list = nullptr;             // 1005
  MicrophonePreview* m_preview = nullptr;  // 1001
  bool m_filling = false;
  int32_t m_shownRow = -1;  // the microphone whose curve the preview shows
};
