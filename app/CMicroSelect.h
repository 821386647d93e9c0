/*
 * Declares a Qt dialog that works through the application, prompt, file chooser and main window it
 * is given, plus its own directory box, name label, radio list and preview widget.
 */
#pragma once
// The microphone selection dialog: the calibration directory,
// the list of calibration files found there and the chosen file's response.
#include <QDialog>

#include <cstdint>
#include <string>

class CFileChooser;
class CMicroPreview;
class CPhonometApp;
class CPhonometDlg;
class CPrompt;
class CRadioListBox;
class QLabel;
class QLineEdit;

class CMicroSelect : public QDialog {
  Q_OBJECT
 public:
  // The four services are kept as references, so each of them must outlive the dialog.
  CMicroSelect(CPhonometApp& app, CPrompt& prompt, CFileChooser& files, CPhonometDlg& mainWindow,
               QWidget* parent = nullptr);

  int32_t FillList();
  void LoadPreview(int32_t index);
  void SelectDirectory();
  void Apply();
  void CancelSelection();
  CMicroPreview* Preview() { return m_preview; }
  CRadioListBox* List() { return m_list; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildControls();
  void RejectCurve(const std::string& path);
  void SetSelected(int32_t index);
  int32_t Selected() const;

  CPhonometApp& m_app;
  CPrompt& m_prompt;
  CFileChooser& m_files;
  CPhonometDlg& m_mainWindow;
  QLineEdit* m_dirBox = nullptr;       // 1044
  QLabel* m_nameLabel = nullptr;       // 1007
  CRadioListBox* m_list = nullptr;     // 1005
  CMicroPreview* m_preview = nullptr;  // 1001
  bool m_filling = false;
};
