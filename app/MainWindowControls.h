#pragma once
// The controls of the main window in layouts that share out the window's size:
// the device rows keep their height, the graph takes what is left. Each control
// carries an object name saying what it is, in the tab order of the fields.
#include <QString>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QWidget;
class LevelMeter;
class IndicatorButton;
class StepArrows;
class CGraphPalette;

struct MainWindowControls {
  QGroupBox* m_graphGroup = nullptr;
  QWidget* m_graph = nullptr;  // filled in by the window
  QComboBox* m_inputList = nullptr;
  IndicatorButton* m_inputButton = nullptr;
  IndicatorButton* m_calibButton = nullptr;
  LevelMeter* m_meter = nullptr;
  QLabel* m_healthWarning = nullptr;  // dropouts and clipping of the last measurement
  QSlider* m_gainSlider = nullptr;
  QComboBox* m_outputList = nullptr;
  QSlider* m_volumeSlider = nullptr;
  IndicatorButton* m_startButton = nullptr;
  QLineEdit* m_fMinBox = nullptr;
  StepArrows* m_fMinStepper = nullptr;
  QLineEdit* m_fMaxBox = nullptr;
  StepArrows* m_fMaxStepper = nullptr;
  QSpinBox* m_repeatBox = nullptr;  // sweeps played back to back, averaged by the analysis
  QPushButton* m_loadButton = nullptr;
  QPushButton* m_saveButton = nullptr;
  QPushButton* m_curveButton = nullptr;
  QPushButton* m_printButton = nullptr;
  IndicatorButton* m_smoothButton = nullptr;
  QPushButton* m_helpButton = nullptr;
  QPushButton* m_quitButton = nullptr;

  // Builds every control on window around graph (created by the caller
  // because it draws the graph) and sets the tab order.
  void Build(QWidget* window, QWidget* graph, const CGraphPalette& palette);

 private:
  QWidget* BuildInputColumn(QWidget* window);
  QWidget* BuildOutputColumn(QWidget* window);
  QWidget* BuildRangeRow(QWidget* window);
  QWidget* BuildButtonRow(QWidget* window);
  void SetTabOrder();
  // Tool tips on the controls whose use is not plain from their captions.
  void AddToolTips();
};
