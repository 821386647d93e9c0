#pragma once
// The controls of the main window at their template
// positions; each control's object name is its id.
#include <QString>

class QComboBox;
class QDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QWidget;
class CLevelMeter;
class CStateButton;
class CUpDown;
class CGraphPalette;

struct CMainLayout {
  static constexpr int kWidthDlu = 730;
  static constexpr int kHeightDlu = 398;

  QGroupBox* m_graphGroup = nullptr;       // 1002
  QWidget* m_graphFrame = nullptr;         // 1000, filled in by the window
  QComboBox* m_inputList = nullptr;        // 1010
  CStateButton* m_inputButton = nullptr;   // 1008
  CStateButton* m_calibButton = nullptr;   // 1009
  CLevelMeter* m_meter = nullptr;          // 1014
  QLabel* m_healthWarning = nullptr;       // dropouts and clipping of the last measurement
  QSlider* m_gainSlider = nullptr;         // 1011
  QComboBox* m_outputList = nullptr;       // 1012
  QSlider* m_volumeSlider = nullptr;       // 1013
  CStateButton* m_startButton = nullptr;   // 1024
  QLineEdit* m_fMinBox = nullptr;          // 1030
  CUpDown* m_fMinStepper = nullptr;        // 1032
  QLineEdit* m_fMaxBox = nullptr;          // 1033
  CUpDown* m_fMaxStepper = nullptr;        // 1035
  QPushButton* m_loadButton = nullptr;     // 1025
  QPushButton* m_saveButton = nullptr;     // 1026
  QPushButton* m_curveButton = nullptr;    // 1027
  QPushButton* m_printButton = nullptr;    // 1028
  CStateButton* m_smoothButton = nullptr;  // 1023
  QPushButton* m_helpButton = nullptr;     // 1100
  QPushButton* m_quitButton = nullptr;     // 2

  // Builds every control of the template on window; graphFrame is the widget of
  // control 1000 (created by the caller because it draws the graph).
  void Build(QDialog* window, QWidget* graphFrame, const CGraphPalette& palette);

 private:
  // Tool tips on the controls whose use is not plain from their captions.
  void AddToolTips();
};
