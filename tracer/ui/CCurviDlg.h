#pragma once
// Curvitrace's main window: the tracer chart, driven through a right-click menu.
// Pictures come in by file, clipboard or drop and are lined up in the overlay;
// curves are saved as calibration files or as pictures.
#include <QDialog>
#include <QRect>
#include <string>

#include "tracer/ui/CCurviServices.h"

class QLabel;
class QMenu;
class QPushButton;
class CChartControl;
class CTransPaWin;
struct CCurviState;

class CCurviDlg : public QDialog {
  Q_OBJECT
 public:
  // Commands of the pop-up menu and the buttons.
  enum Command {
    kQuit = 2,
    kAbout = 16,
    kPaste = 200,
    kCopy = 201,
    kMenuLoadCalibration = 204,
    kMenuSaveCalibration = 205,
    kCloseMenu = 212,
    kLoadGraphic = 1003,
    kSaveGraphic = 1004,
    kLoadCalibration = 1005,
    kSaveCalibration = 1006,
    kHelp = 1007,
  };
  static constexpr int kExtractRequest = 1;  // the overlay's request to extract its capture
  static const char* const kNotAChart;       // a calibration file that cannot be read
  // kNotAChart with the reason the file gave on a second line.
  static std::string NotAChartText(const std::string& path);
  static const char* const kNotSupported;  // a file type the program does not open

  CCurviDlg(CCurviState& state, const CCurviServices& services, QWidget* parent = nullptr);
  ~CCurviDlg() override;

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

  // The overlay hands its capture over; always returns 0.
  long OnExtractionRequest(int request);
  // Brings the window back from the task bar; -1 before initialisation.
  int RestoreWindow();
  void SetCommandButtonsEnabled(bool enabled);

  void OnCommand(int id);
  // The pop-up menu with its enabled states; the caller owns it.
  QMenu* BuildPopupMenu();
  // Handles dropped files as the window's drop target does.
  void DropFiles(const QStringList& paths);
  // A file named on the command line: opened as if dropped once the window is
  // on the screen (the overlay is placed over the plot where it really is),
  // with a message where a drop would stay silent.
  void OpenAtStart(const QString& path);

  CTransPaWin& Overlay() { return *m_overlay; }
  CChartControl& Chart() { return *m_chartControl; }

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  // Esc closes dialogs, never the main window.
  void keyPressEvent(QKeyEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void BuildLayout();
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

  CCurviState& m_state;
  CCurviServices m_services;
  std::string m_chartName;
  bool m_unsavedCurve = false;
  bool m_quitting = false;  // the user said to quit: the window may end
  QString m_startFile;      // named on the command line, opened at the first paint
  QRect m_plotRect;
  CChartControl* m_chartControl = nullptr;
  QLabel* m_hint = nullptr;
  CTransPaWin* m_overlay = nullptr;
};
