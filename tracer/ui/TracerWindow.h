#pragma once
// Curvitrace's main window: the tracer chart, driven through a right-click menu.
// Pictures come in by file, clipboard or drop and are lined up in the overlay;
// curves are saved as calibration files or as pictures.
#include <QDialog>
#include <QRect>
#include <string>
#include <vector>

#include "tracer/ui/TracerServices.h"

class QAction;
class QLabel;
class QRadioButton;
class QMenu;
class QPushButton;
class ChartView;
class ChartOverlay;
struct TracerState;

class TracerWindow : public QDialog {
  Q_OBJECT
 public:
  // Commands of the pop-up menu and the buttons, each a QAction of the window.
  enum class Command {
    Paste,
    Copy,
    LoadPicture,
    SavePicture,
    LoadCalibration,
    SaveCalibration,
    About,
    CloseMenu,
    Help,
    Quit,
    Count
  };
  static const char* const kNotAChart;  // a calibration file that cannot be read
  // kNotAChart with the reason the file gave on a second line.
  static std::string NotAChartText(const std::string& path);
  static const char* const kNotSupported;  // a file type the program does not open

  TracerWindow(TracerState& state, const TracerServices& services, QWidget* parent = nullptr);
  ~TracerWindow() override;

  void UpdatePlotRect();
  QRect PlotRect() const { return m_plotRect; }
  bool CurvePresent() const;
  // An extracted curve not saved as a calibration file yet.
  bool HasUnsavedCurve() const;
  // Quitting asks first when HasUnsavedCurve; false when the user went back.
  bool ConfirmQuit();

 public slots:
  // Esc and anything else that would reject the window leave it open.
  void reject() override;

 public:
  void SetCurvePresent(bool present);
  const std::string& ChartName() const { return m_chartName; }
  void SetChartName(const std::string& name);

  // Extracts the curve from the capture the overlay has just taken.
  void ExtractCapture();
  // Brings the window back from the task bar; -1 before initialisation.
  int RestoreWindow();
  void SetCommandButtonsEnabled(bool enabled);
  // A line for the user in the hint under the chart (whole in its tooltip).
  void SayHint(const QString& text);

  QAction* Action(Command command) const { return m_actions[static_cast<int>(command)]; }
  // The pop-up menu with its enabled states; the caller owns it.
  QMenu* BuildPopupMenu();
  // Handles dropped files as the window's drop target does.
  void DropFiles(const QStringList& paths);
  // A file named on the command line: opened as if dropped once the window is
  // on the screen (the overlay is placed over the plot where it really is),
  // with a message where a drop would stay silent.
  void OpenAtStart(const QString& path);

  ChartOverlay& Overlay() { return *m_overlay; }
  ChartView& Chart() { return *m_chartControl; }

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  // Esc closes dialogs, never the main window.
  void keyPressEvent(QKeyEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void MakeActions();
  void BuildLayout();
  // Never larger than the screen's free area; not where Phonometrica opens.
  void PlaceOnScreen();
  void OpenMenuFromKeyboard();
  void Quit();
  // The "any chart" mode: its window, until the user closes it.
  void RunAnyChart();
  void RunOverlay();
  void OverlayEnded(int result);
  void Paste();
  void CopyChart();
  void LoadGraphic();
  void SaveGraphic();
  void LoadCalibration();
  void SaveCalibration();
  // Opens a dropped or named file; report: say why a file was not taken.
  void OpenFile(std::string path, bool report);
  // Asked after a calibration file was saved outside the folder Phonometrica lists.
  void OfferCalibrationFolder(const std::string& folder);
  void Help();
  void ShowAbout();
  void Repaint();

  TracerState& m_state;
  TracerServices m_services;
  std::string m_chartName;
  bool m_unsavedCurve = false;
  bool m_quitting = false;
  bool m_placed = false;  // placed on the screen at the first show  // the user said to quit: the window may end
  QString m_startFile;    // named on the command line, opened at the first paint
  QRect m_plotRect;
  ChartView* m_chartControl = nullptr;
  QLabel* m_hint = nullptr;
  QRadioButton* m_microphoneMode = nullptr;
  QRadioButton* m_anyChartMode = nullptr;
  std::vector<QPushButton*> m_buttons;
  QAction* m_actions[static_cast<int>(Command::Count)] = {};
  ChartOverlay* m_overlay = nullptr;
};
