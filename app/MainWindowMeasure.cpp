// Main window: opening and closing the devices, starting and stopping a measurement.
#include "app/MainWindow.h"

#include "analysis/SweepIntegrity.h"
#include "app/Captions.h"
#include "app/GraphWidget.h"
#include "app/IndicatorButton.h"
#include "app/LevelMeter.h"
#include "app/MicrophoneDialog.h"
#include "app/PhonometricaApp.h"
#include "audio/CHealthWarnings.h"
#include "audio/CMeasurementSession.h"
#include "common/CPreferences.h"
#include "common/CPrompt.h"
#include "common/CUtil.h"

#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QSpinBox>
#include <QThread>
#include <QTimer>

namespace {
constexpr int kStopSettleMs = 20;  // after clearing the curve, before opening the devices
constexpr int kRepeatPollMs = 50;  // while the sweeps after the first are recorded
constexpr const char* kRepeatKey = "Repeat";
const QColor kLightGreen(180, 255, 180);
const QColor kLightRed(255, 180, 180);
const QColor kLightBlue(100, 150, 250);

void Pause(int ms) { QThread::msleep(static_cast<unsigned long>(ms)); }
}  // namespace

// Shows a failed step in the same words the command line prints.
bool MainWindow::Succeeded(const CDeviceResult& result) {
  if (result.Ok()) return true;
  m_prompt.Message(result.Text().c_str(), kMessageTitle);
  return false;
}

void MainWindow::ToggleInput() {
  if (m_app.m_state.m_activity.InputOpen()) {
    CloseInputDevice();
  } else {
    m_controls.m_meter->LayoutLevelMeter();
    OpenInputDevice();
  }
}

bool MainWindow::OpenInputDevice() {
  const CMeasurementSession& audio = m_session;
  AppState& state = m_app.m_state;
  const int sel = m_controls.m_inputList->currentIndex();
  const int count = m_controls.m_inputList->count();
  bool ok = Succeeded(m_session.ChooseInput(sel, count));
  if (ok) {
    state.m_activity.InputOpened();
    const CDeviceResult opened = m_session.OpenInput();
    // The choice is remembered once the device has opened, even when its
    // capture thread then fails.
    if (opened.Ok() || opened.Step() == EDeviceStep::StartCapture)
      m_app.m_prefs.SetString(audio.InputName(), "AudioInPeripheral");
    ok = Succeeded(opened);
  }
  if (!ok) {
    StopMeasurement();
    m_app.m_micro.SetCalibrationApplied(false);
    state.m_activity.InputClosed();
    m_controls.m_meter->SetInputState(false, audio.Measuring());
    m_controls.m_meter->DrawLevelMeter(0);
    m_controls.m_inputButton->SetState(false, m_buttonFace, QString::fromUtf8(Captions::kOpenInput));
    return false;
  }
  m_controls.m_inputButton->SetState(true, m_buttonFace, QString::fromUtf8(Captions::kCloseInput));
  return true;
}

void MainWindow::CloseInputDevice() {
  m_session.CloseInput();
  ShowInputClosed();
}

void MainWindow::ShowInputClosed() {
  m_app.m_state.m_activity.InputClosed();
  m_controls.m_inputButton->SetState(false, m_buttonFace, QString::fromUtf8(Captions::kOpenInput));
}

// The input stopped by itself (its device or the sound server gone).
void MainWindow::InputLost(int code) {
  if (!m_app.m_state.m_activity.InputOpen()) return;  // already handled where it was opened
  StopMeasurement();
  Succeeded(m_session.InputFailure(code));
}

// The output list's choice, taken while the output is closed: the last entry,
// and typed text that names no entry, mean the system's default.
void MainWindow::ChooseOutputIfClosed() {
  // A lingering playback thread closes the output as it is stopped.
  if (m_session.OutputOpen() && !m_session.PlaybackThreadExists()) return;
  m_session.ChooseOutput(m_controls.m_outputList->currentIndex());
  m_app.m_prefs.SetString(m_session.OutputName(), "AudioOutPeripheral");
}

bool MainWindow::StartSweep() {
  m_range.m_fMax = ReadFMaxBox();
  m_range.m_fMin = ReadFMinBox();
  StoreRange();
  ChooseOutputIfClosed();
  m_measuredRepeat = m_controls.m_repeatBox->value();
  return Succeeded(m_session.StartMeasurement(m_range.m_fMin, m_range.m_fMax, m_measuredRepeat));
}

void MainWindow::StartStop() {
  AppState& state = m_app.m_state;
  if (StopReplayByButton()) return;
  if (state.m_activity.Measuring()) {
    StopMeasurement();
    return;
  }
  state.m_view.m_measuredFMin = ReadFMinBox();
  state.m_view.m_measuredFMax = ReadFMaxBox();
  m_replayCurve = false;
  m_curveName = QDateTime::currentDateTime().toString(QStringLiteral("'Capture' yyyy-MM-dd HH-mm")).toStdString();
  m_session.Clear();
  ResetCursor();
  m_app.m_micro.PrepareCalibration(state.m_view.m_measuredFMin, state.m_view.m_measuredFMax);
  ShowHealth(false);
  RefreshHasData();
  SetSmoothing(false);
  RepaintNow();
  Pause(kStopSettleMs);
  if (!state.m_activity.InputOpen() && !OpenInputDevice()) return;
  if (!StartSweep()) return;
  state.m_activity.MeasurementStarted();
  SetStartBusy();
}

void MainWindow::StopMeasurement() {
  m_session.StopMeasurement();
  RefreshHasData();
  SetSmoothing(false);
  ShowInputClosed();
  if (!m_session.Replaying()) ShowHealth(true);
  SetStartIdle();
  if (!m_session.Replaying() && !m_replayCurve) UpdateMeasuredCaption();
}

void MainWindow::ShowHealth(bool show) {
  CMeasurementSession& audio = m_session;
  if (!show) {
    audio.ResetHealth();
    m_controls.m_meter->SetClipLatched(false);
    m_controls.m_healthWarning->clear();
    return;
  }
  std::string text = CHealthWarnings::Dropout(audio.Health(), m_range.m_fMin, m_range.m_fMax);
  const std::string clipping = CHealthWarnings::Clipping(audio.Health(), m_range.m_fMin, m_range.m_fMax);
  if (!clipping.empty()) text += (text.empty() ? "" : "   ") + clipping;
  m_controls.m_healthWarning->setText(QString::fromStdString(text));
}

void MainWindow::SetStartIdle() {
  m_controls.m_startButton->SetState(false, kLightGreen, QString::fromUtf8(Captions::kStart));
}

void MainWindow::SetStartBusy() {
  m_controls.m_startButton->SetState(true, kLightRed, QString::fromUtf8(Captions::kStop));
}

// The start button stops a replay as it stops a measurement; the curve drawn so far stays.
bool MainWindow::StopReplayByButton() {
  if (!m_session.Replaying()) return false;
  EndReplayNow();
  SetStartIdle();
  ShowReplayCaption(false);
  return true;
}

void MainWindow::UpdateMeasuredCaption() {
  const std::string microphone = m_app.m_micro.SelectedNameIfApplied();
  char caption[CUtil::kFormatSize];
  if (!microphone.empty())
    CUtil::FormatText(caption, "Phonometrica Capture with microphone \"%s\"", microphone.c_str());
  else
    CUtil::CopyText(caption, "Phonometrica Capture");
  m_app.m_state.m_view.m_graphCaption = caption;
  RepaintNow();
}

void MainWindow::MeasurementComplete() {
  const bool measured = m_app.m_state.m_activity.Measuring();
  // The curve is the first sweep's: the sweeps after it are still playing.
  if (measured && !m_session.Replaying() && !m_session.RepeatsRecorded()) {
    QTimer::singleShot(kRepeatPollMs, this, [this] { AwaitRepeats(); });
    return;
  }
  StopMeasurement();
  if (m_session.Replaying()) {
    m_app.m_micro.SetCalibrationApplied(false);
    return;
  }
  if (measured) {
    m_app.m_state.m_activity.MeasurementCompleted();
    ShowIntruder();
  }
  OpenAnalysis(nullptr, true);  // the Analysis window shows the new measurement
}

void MainWindow::AwaitRepeats() {
  if (!m_app.m_state.m_activity.Measuring()) return;  // stopped, or a device lost, meanwhile
  if (m_session.RepeatsRecorded()) {
    MeasurementComplete();
    return;
  }
  QTimer::singleShot(kRepeatPollMs, this, [this] { AwaitRepeats(); });
}

void MainWindow::ShowIntruder() {
  const std::string intruder = SweepIntegrity::Describe(SweepIntegrity::Examine(
      m_session.Recording(), m_session.SavedLength(), m_range.m_fMin, m_range.m_fMax, m_measuredRepeat));
  if (intruder.empty()) return;
  QLabel* label = m_controls.m_healthWarning;
  const QString said = QString::fromStdString(intruder);
  label->setText(label->text().isEmpty() ? said : label->text() + QStringLiteral("   ") + said);
}

void MainWindow::InitRepeat() {
  int32_t repeat = 1;
  if (m_app.m_prefs.IsOpen()) m_app.m_prefs.GetInt32(kRepeatKey, repeat);
  QSpinBox* box = m_controls.m_repeatBox;
  box->setValue(std::clamp<int32_t>(repeat, box->minimum(), box->maximum()));
  connect(box, &QSpinBox::valueChanged, this, [this](int value) {
    if (m_app.m_prefs.IsOpen()) m_app.m_prefs.SetInt32(value, kRepeatKey);
  });
}

void MainWindow::ShowCalibrationState() {
  const bool on = !m_app.m_micro.SelectedNameIfApplied().empty();
  m_controls.m_calibButton->SetState(
      on, on ? kLightRed : m_buttonFace,
      QString::fromUtf8(on ? Captions::kCalibrationApplied : Captions::kSelectCalibration));
}

void MainWindow::CalibrationButton() {
  MicrophoneCalibrations& micro = m_app.m_micro;
  if (!micro.SelectedNameIfApplied().empty()) {
    micro.SetCalibrationApplied(false);
    FollowCalibration();
    return;
  }
  MicrophoneDialog dialog(m_app, m_prompt, m_files, this);
  if (dialog.exec() == QDialog::Accepted && ApplyChosenMicrophone()) return;
  // Nothing applied: the selection is the stored one again, as before the dialog.
  micro.SetCalibrationApplied(false);
  micro.ScanCalibrationFiles();
}

// The microphone chosen in the dialog is applied only once its file has been
// read; a refused file leaves the state as it was.
bool MainWindow::ApplyChosenMicrophone() {
  MicrophoneCalibrations& micro = m_app.m_micro;
  const int32_t chosen = micro.SelectedMicrophone();
  if (chosen < 0 || chosen >= micro.Count()) return false;
  const CGraphView& view = m_app.m_state.m_view;
  const bool measured = view.m_measuredFMin > 0.0;
  if (!(measured ? micro.LoadCorrection(chosen, view.m_measuredFMin, view.m_measuredFMax)
                 : micro.CheckCalibrationFile(chosen))) {
    m_prompt.Message(MicrophoneCalibrations::InvalidCurveText(micro.Path(chosen)).c_str(), kMessageTitle);
    return false;
  }
  m_app.m_prefs.SetString(micro.Name(chosen).c_str(), "MicroSelected");
  micro.SetCalibrationApplied(true);
  FollowCalibration();
  return true;
}

// The curve follows a change of the calibration at once, during a measurement
// too: the curve keeps its points as measured and shows them less the
// correction over its measured range while the calibration is applied.
void MainWindow::FollowCalibration() {
  if (!(m_app.m_state.m_view.m_measuredFMin > 0.0)) return;  // no curve measured
  if (m_app.m_state.m_view.m_showSmoothed) m_app.m_graph.Smooth();
  if (m_replayCurve)
    ShowReplayCaption(m_session.Replaying());
  else
    UpdateMeasuredCaption();
  RepaintNow();
}

void MainWindow::SetSmoothing(bool on) {
  ResponseCurve& graph = m_app.m_graph;
  if (graph.HasData() && on) {
    m_controls.m_smoothButton->SetState(true, kLightBlue, m_controls.m_smoothButton->Caption());
    graph.Smooth();
    m_app.m_state.m_view.m_showSmoothed = true;
  } else {
    m_controls.m_smoothButton->SetState(false, m_buttonFace, m_controls.m_smoothButton->Caption());
    m_app.m_state.m_view.m_showSmoothed = false;
  }
  RepaintNow();
}

void MainWindow::StoreRange() {
  StoreFrequency("Fmin", m_range.m_fMin);
  StoreFrequency("Fmax", m_range.m_fMax);
}
