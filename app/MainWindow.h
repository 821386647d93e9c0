#pragma once
// The main window of Phonometrica: device lists, gain and volume, level meter,
// display range, the measurement and the file commands. It owns no engine
// object; it drives the application's engine through a measurement session.
#include "app/DialogServices.h"
#include "app/MainWindowControls.h"
#include "audio/CMeasurementSession.h"
#include "common/CUtil.h"
#include "curve/CDisplayRange.h"

#include <QCursor>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <string>

class CFileChooser;
class GraphWidget;
class QAction;
class PhonometricaApp;
class CPrompt;

class MainWindow : public QWidget, private IMeasurementListener {
  Q_OBJECT
 public:
  static constexpr int kSettingsTimerMs = 27;  // gain and volume follow their sliders
  static constexpr int kMeterTimerMs = 30;     // the level meter's reading and decay
  static constexpr int kRepaintPumpMs = 20;    // one response point per 20 ms
  static constexpr const char* kMessageTitle = "Phonometrica";

  // The window's commands, each a QAction with its shortcut; the context menu
  // and the buttons trigger the same actions.
  struct Commands {
    QAction* m_load = nullptr;
    QAction* m_save = nullptr;
    QAction* m_print = nullptr;
    QAction* m_help = nullptr;
    QAction* m_quit = nullptr;
    QAction* m_analysis = nullptr;
    QAction* m_about = nullptr;
  };

  MainWindow(PhonometricaApp& app, const DialogServices& dialogs, QWidget* parent = nullptr);
  ~MainWindow() override;

  MainWindowControls& Controls() { return m_controls; }
  const Commands& Actions() const { return m_commands; }
  // The engine's door, for the tests that watch the measurement.
  CMeasurementSession& Session() { return m_session; }
  // The menu of the right button, Shift+F10 and the Menu key.
  void ShowContextMenu(const QPoint& globalPos);
  // The middle of the focused control, where a menu opened by a key appears.
  QPoint FocusPoint() const;
  const CDisplayRange& Range() const { return m_range; }
  GraphWidget* Graph() { return m_graph; }

  // Measurement workflow.
  void ToggleInput();
  bool OpenInputDevice();
  void CloseInputDevice();
  bool StartSweep();
  void StartStop();
  void StopMeasurement();
  Q_INVOKABLE void MeasurementComplete();
  // The calibration button shows the calibration's one state: the microphone applied, or none.
  void ShowCalibrationState();
  void CalibrationButton();
  void SetSmoothing(bool on);
  void ApplyGain();
  void FollowVolume();
  void ApplyVolume();

  // Display range.
  void SetFMax(double f, bool validate);
  void SetFMin(double f, bool validate);
  double ReadFMaxBox();
  double ReadFMinBox();
  void StepFMin(int delta);
  void StepFMax(int delta);

  // File commands.
  void LoadRecording();
  void StartReplay();
  void SaveRecording();
  void SaveCurvePicture();
  void ToggleSmoothing();
  void PrintCurve();
  void ShowHelp();
  // Asks when something runs or a measurement is unsaved; true when the window closed.
  bool Quit();
  void ShowAbout();

  // The Analysis window (MainWindowAnalysis.cpp): opened, then given a file or the measurement.
  void OpenAnalysis(const char* recordingPath = nullptr, bool measured = false);

 signals:
  void Closed();  // the user quit: the program ends

 protected:
  void timerEvent(QTimerEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void InitMainWindow();
  void MakeActions();
  // Opening size and place: the layout's own size, never larger than the screen's free area.
  void PlaceOnScreen();
  void FillInputList();
  void FillOutputList();
  void InitSliders();
  void InitDisplayRange();
  void ConnectControls();
  void StoreRange();
  void StoreFrequency(const char* name, double f);
  double& RangeEnd(bool upper);
  void ShowRangeEnd(bool upper);
  void SetRangeEnd(bool upper, double f, bool validate);
  double ReadRangeBox(bool upper);
  void WidenRange(bool upper, double n, bool hasCurve);
  int32_t ReadSliderPreference(const char* name, int32_t fallback);
  void RefreshHasData();
  // A curve that starts over hides the cursor read-out until the next click.
  void ResetCursor();
  void RepaintNow();
  void SetGraphCursor(const QCursor& cursor);
  bool CursorInPlot(const QPoint& pos, int& x, int& y) const;
  bool InGraph(const QPoint& pos) const;
  bool AnythingRuns() const;
  bool AskResetCapture();
  void DiscardCurve();
  void EndReplayNow();
  void FreeLoadedSamples();
  void SetStartIdle();
  // The warning under the graph (dropouts, clipping) of the measurement just
  // ended; false clears it and the clip indicator for a new start.
  void ShowHealth(bool show);
  void SetStartBusy();
  bool StopReplayByButton();
  bool ApplyChosenMicrophone();
  void FollowCalibration();
  std::string OfferedName(const char* extension) const;
  void UpdateMeasuredCaption();
  // The graph's caption for a loaded recording, while it plays and after.
  void ShowReplayCaption(bool playing);
  void InitialDirectory(const char* path, char (&directory)[CUtil::kPathSize]) const;
  bool CheckRecordingFile(const char* path);
  bool LoadSamples();
  bool ReadRecordingInfo(double& fMin, double& fMax);
  void SelectRecordingMicrophone(const char* name, double fMin, double fMax);
  void PrepareReplayWindow(double fMin, double fMax);
  void MeterTick();
  // The stored count of sweeps in its box, and each change stored.
  void InitRepeat();
  // Repeated sweeps: the measurement ends once the recording holds them all.
  void AwaitRepeats();
  // What else sounded during the measurement, beside the dropouts.
  void ShowIntruder();
  void ChooseOutputIfClosed();
  bool Succeeded(const CDeviceResult& result);
  void ShowInputClosed();
  Q_INVOKABLE void InputLost(int code);
  // Notifications from the engine's threads: each queues its work.
  void OnPointAdded() override;
  void OnMeasurementComplete() override;
  void OnReplayEnded() override;
  void OnDeviceLost(const CDeviceResult& result) override;

  PhonometricaApp& m_app;
  CMeasurementSession m_session;
  DialogServices m_dialogs;
  CPrompt& m_prompt;
  CFileChooser& m_files;
  MainWindowControls m_controls;
  CDisplayRange m_range;
  GraphWidget* m_graph = nullptr;
  Commands m_commands;
  int m_settingsTimer = 0;
  int m_meterTimer = 0;
  int m_repaintTimer = 0;
  std::atomic<bool> m_repaintPending{false};
  int32_t m_lastGainPos = 0;
  int32_t m_lastVolumePos = 0;
  bool m_dragging = false;
  QCursor m_arrowCursor{Qt::ArrowCursor};
  QCursor m_dragCursor{Qt::SizeHorCursor};
  QCursor m_currentCursor{Qt::ArrowCursor};
  QColor m_buttonFace;
  // The curve shown came from a loaded recording (its caption names the file).
  bool m_replayCurve = false;
  std::string m_replayName;  // what the caption calls the loaded recording
  bool m_closing = false;
  int m_measurementCount = 0;    // measurements sent to the Analysis window
  int32_t m_measuredRepeat = 1;  // the sweeps the last measurement played
  // The sweeps the recording in hand holds: a replay's curve is of one.
  int32_t RecordedSweeps() const { return m_replayCurve ? 1 : m_measuredRepeat; }
  bool m_fitted = false;
  // Name offered by the save commands: the recording's, or one for a new capture.
  std::string m_curveName;
};
