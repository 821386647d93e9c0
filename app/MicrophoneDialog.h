#pragma once
// The microphone selection dialog: the calibration directory,
// the list of calibration files found there and the chosen file's response.
#include <QDialog>

#include <cstdint>
#include <string>

class CFileChooser;
class MicrophonePreview;
class PhonometricaApp;
class MainWindow;
class CPrompt;
class RadioList;
class QLabel;
class QLineEdit;

class MicrophoneDialog : public QDialog {
  Q_OBJECT
 public:
  MicrophoneDialog(PhonometricaApp& app, CPrompt& prompt, CFileChooser& files, MainWindow& mainWindow,
                   QWidget* parent = nullptr);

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
  void RejectCurve(const std::string& path);
  void SetSelected(int32_t index);
  int32_t Selected() const;

  PhonometricaApp& m_app;
  CPrompt& m_prompt;
  CFileChooser& m_files;
  MainWindow& m_mainWindow;
  QLineEdit* m_dirBox = nullptr;           // 1044
  QLabel* m_nameLabel = nullptr;           // 1007
  RadioList* m_list = nullptr;             // 1005
  MicrophonePreview* m_preview = nullptr;  // 1001
  bool m_filling = false;
};
