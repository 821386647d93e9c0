// Main window: opening and closing the devices, starting and stopping a measurement.
#include "app/CPhonometDlg.h"

#include "app/CGraphWindow.h"
#include "app/CLevelMeter.h"
#include "app/CMicroSelect.h"
#include "app/CPhonometApp.h"
#include "app/CStateButton.h"
#include "audio/CAudio.h"
#include "common/CPreferences.h"
#include "common/CPrompt.h"
#include "common/CUtil.h"

#include <QComboBox>
#include <QThread>

namespace {
constexpr int kSettleMs = 10;        // after opening the input or starting the playback
constexpr int kStopSettleMs = 20;    // after stopping a measurement
constexpr int32_t kPlaybackEndDelayMs = 20;
const QColor kLightGreen(180, 255, 180);
const QColor kLightRed(255, 180, 180);
const QColor kLightBlue(100, 150, 250);
const char* const kStartText = "+ S T A R T +\nC A P T U R E";
const char* const kStopText = "- S T O P -\nC A P T U R E";
const char* const kOpenInputText = "Open Input Peripheral";
const char* const kCloseInputText = "Close Input Peripheral";

void Pause(int ms) { QThread::msleep(static_cast<unsigned long>(ms)); }

// Texts of the output open's result codes.
const char* OutputErrorText(int32_t code) {
  // Unknown codes give an empty text, so the message ends right after the colon.
  switch (code) {
    case kWaveBadDeviceId: return "Bad device Id";
    case kWaveAllocated: return "Ressource still allocated";
    case kWaveNoDriver: return "No driver available";
    case kWaveNoMemory: return "Not enough memory";
    case kWaveBadFormat: return "Bad format";
    case kWaveSync: return "Synchronization error";
    default: return "";
  }
}
}  // namespace

void CPhonometDlg::ToggleInput() {
  if (m_app.m_state.m_inputOpen != 0) {
    CloseInputDevice();
  } else {
    m_controls.m_meter->LayoutLevelMeter();
    OpenInputDevice();
  }
}

bool CPhonometDlg::OpenInputDevice() {
  CAudio& audio = *m_app.m_audio;
  CAppState& state = m_app.m_state;
  audio.m_measuring = 0;
  const int sel = m_controls.m_inputList->currentIndex();
  const int count = m_controls.m_inputList->count();
  bool ok = true;
  // Rejects an empty list, no selection, or a selection whose stored name is empty.
  if (count < 1 || sel < 0 || sel >= count || audio.m_inputNames[sel][0] == '\0') {
    m_prompt.Message("Not a valid Audio Input peripheral", "Phonometrica");
    ok = false;
  }
  if (ok) {
    audio.m_inputIndex = sel;
    CUtil::CopyText(audio.m_inputName, audio.m_inputNames[sel]);
    // An input that is already open is not reopened, but the selection and name are still updated.
    if (state.m_inputOpen == 0) {
      const int32_t r = audio.OpenInput(sel);
      if (r != 0) {
        char text[CUtil::kFormatSize];
        CUtil::FormatText(text, "Could Not Open this Audio Input Device: \n%s", audio.ErrorText(r));
        m_prompt.Message(text, "Phonometrica");
        ok = false;
      }
    }
  }
  if (ok) {
    // The name is stored before the capture thread starts, so it is kept even if that start fails.
    m_app.m_prefs.SetString(audio.m_inputName, "AudioInPeripheral");
    state.m_inputOpen = 1;
    if (audio.StartCapture() != 0) {
      m_prompt.Message("Sorry, the Audio Input thread could not be started...", "Phonometrica");
      ok = false;
    }
  }
  // Any failure stops a running measurement, clears the indicator, marks the input closed and
  // resets the meter and button.
  if (!ok) {
    StopMeasurement();
    SetCalibrationIndicator(false);
    state.m_inputOpen = 0;
    m_controls.m_meter->SetInputState(false, audio.m_measuring.load() != 0);
    m_controls.m_meter->DrawLevelMeter(0);
    m_controls.m_inputButton->SetState(false, m_buttonFace, QString::fromUtf8(kOpenInputText));
    return false;
  }
  Pause(kSettleMs);
  m_controls.m_inputButton->SetState(true, m_buttonFace, QString::fromUtf8(kCloseInputText));
  return true;
}

void CPhonometDlg::CloseInputDevice() {
  CAudio& audio = *m_app.m_audio;
  // The capture thread stops before the device closes, with a short pause between, and both peaks
  // are zeroed.
  if (audio.CaptureThreadExists()) audio.StopCapture();
  Pause(kSettleMs);
  audio.CloseInput();
  audio.m_peakLeft = 0;
  audio.m_peakRight = 0;
  m_app.m_state.m_inputOpen = 0;
  m_controls.m_inputButton->SetState(false, m_buttonFace, QString::fromUtf8(kOpenInputText));
}

bool CPhonometDlg::OpenOutputDevice() {
  CAudio& audio = *m_app.m_audio;
  // A running playback thread is stopped first; a new device is opened only when no wave-out
  // handle exists, otherwise the open one is reused.
  if (audio.PlaybackThreadExists()) audio.StopPlayback();
  if (audio.m_waveOut.load() == nullptr) {
    audio.m_outputOpen = 0;
    const int sel = m_controls.m_outputList->currentIndex();
    int32_t device = sel;
    // The last entry, and typed text that names no entry, mean the system's default.
    if (sel < 0 || sel == audio.m_outputCount - 1) {
      // For example, with an output count of 5, selection 4 or -1 opens kDefaultOutput under the
      // mapper name.
      device = kDefaultOutput;
      CUtil::CopyText(audio.m_outputName, CAudio::kMapperName);
    } else {
      CUtil::CopyText(audio.m_outputName, audio.m_outputNames[sel]);
    }
    m_app.m_prefs.SetString(audio.m_outputName, "AudioOutPeripheral");
    audio.m_outputId = device;
    audio.m_outputRate = audio.m_requestedRate.load();
    audio.m_outputChannels = 2;
    audio.m_outputBits = 16;
    const int32_t r = audio.OpenOutput(audio.m_requestedRate.load(), device);
    if (r != 0) {
      char text[CUtil::kFormatSize];
      CUtil::FormatText(text, "Could Not Open the Audio Output Device: %s", OutputErrorText(r));
      m_prompt.Message(text, "Phonometrica");
      audio.m_outputOpen = 0;
      audio.m_outputName[0] = '\0';
      // A measurement that was running is ended the same way StopMeasurement ends one.
      if (audio.m_measuring.load() != 0) {
        if (audio.m_outputOpen.load() != 0 || audio.PlaybackThreadExists())
          audio.SchedulePlaybackEnd(kPlaybackEndDelayMs);
        audio.m_measuring = 0;
      }
      return false;
    }
    if (CAudioDevice* out = audio.m_waveOut.load()) out->ResetWaveOut();
    audio.m_outputOpen = 1;
  }
  // m_measuring stays 0 while playback starts; StartSweep sets it only after this succeeds.
  audio.m_measuring = 0;
  if (!audio.StartPlayback()) {
    m_prompt.Message("Could not start Audio play thread", "Phonometrica");
    return false;
  }
  Pause(kSettleMs);
  return true;
}

bool CPhonometDlg::StartSweep() {
  CAudio& audio = *m_app.m_audio;
  // The boxes are read into the range and stored in the preferences before the test signal is
  // built from them.
  m_range.m_fMax = ReadFMaxBox();
  m_range.m_fMin = ReadFMinBox();
  StoreRange();
  audio.BuildTestSignal(m_range.m_fMin, m_range.m_fMax);
  // Marks this run as a sweep rather than a replay.
  audio.m_replaying = 0;
  if (!OpenOutputDevice()) return false;
  audio.m_measuring = 1;
  return true;
}

void CPhonometDlg::StartStop() {
  CAppState& state = m_app.m_state;
  if (state.m_capturing != 0) {
    StopMeasurement();
    RefreshHasData();
    SetSmoothing(false);
    return;
  }
  // The measured range comes from the boxes before the curve is reset and the calibration prepared
  // for that range.
  state.m_view.m_measuredFMin = ReadFMinBox();
  state.m_view.m_measuredFMax = ReadFMaxBox();
  m_app.m_graph.ResetCurve();
  m_app.m_graph.m_measurementEnded = 0;
  m_app.m_micro.PrepareCalibration(state.m_view.m_measuredFMin, state.m_view.m_measuredFMax);
  m_app.m_audio->ResetMeasurement();
  RefreshHasData();
  SetSmoothing(false);
  RepaintNow();
  Pause(kStopSettleMs);
  // The input opens only if it is closed; a failure here or in the sweep leaves m_capturing at 0.
  if (state.m_inputOpen == 0 && !OpenInputDevice()) return;
  if (!StartSweep()) return;
  // Capturing is flagged only after the sweep has started.
  state.m_capturing = 1;
  m_controls.m_startButton->SetState(true, kLightRed, QString::fromUtf8(kStopText));
}

void CPhonometDlg::StopMeasurement() {
  CAudio& audio = *m_app.m_audio;
  CAppState& state = m_app.m_state;
  // The playback end is scheduled 20 ms ahead rather than stopped at once.
  if (audio.m_measuring.load() != 0) {
    if (audio.m_outputOpen.load() != 0 || audio.PlaybackThreadExists())
      audio.SchedulePlaybackEnd(kPlaybackEndDelayMs);
    audio.m_measuring = 0;
  }
  RefreshHasData();
  SetSmoothing(false);
  Pause(kStopSettleMs);
  // Stopping a measurement also closes the input device.
  CloseInputDevice();
  state.m_capturing = 0;
  audio.MoveRecordingToStart();
  SetStartIdle();
  // During a replay the caption keeps the file's text.
  if (audio.m_replaying.load() == 0) UpdateMeasuredCaption();
}

void CPhonometDlg::SetStartIdle() {
  m_controls.m_startButton->SetState(false, kLightGreen, QString::fromUtf8(kStartText));
}

void CPhonometDlg::UpdateMeasuredCaption() {
  const std::string microphone = m_app.m_micro.SelectedNameIfApplied();
  char caption[CUtil::kFormatSize];
  if (!microphone.empty())
    CUtil::FormatText(caption, "Phonometrica Capture with microphone \"%s\"", microphone.c_str());
  else
    CUtil::CopyText(caption, "Phonometrica Capture");
  m_app.m_state.m_view.m_graphCaption = caption;
  RepaintNow();
}

void CPhonometDlg::MeasurementComplete() {
  StopMeasurement();
  // A finished replay clears the calibration indicator; a finished capture opens the Analysis
  // window on the new measurement.
  if (m_app.m_audio->m_replaying.load() != 0) SetCalibrationIndicator(false);
  else OpenAnalysis(nullptr, true);  // the Analysis window shows the new measurement
}

void CPhonometDlg::SetCalibrationIndicator(bool on) {
  m_controls.m_calibButton->SetState(
      on, on ? kLightRed : m_buttonFace,
      QString::fromUtf8(on ? "Microphone\nCalibration applied" : "Select Microphone\nCalibration"));
  // The graph's flag mirrors the button, and CalibrationButton reads it to decide whether to open
  // the dialog.
  m_app.m_graph.m_calibrationApplied = on ? 1 : 0;
}

void CPhonometDlg::CalibrationButton() {
  // When a calibration is applied, a click turns it off without a dialog; a cancelled dialog also
  // turns it off.
  if (m_app.m_graph.m_calibrationApplied.load() == 0) {
    CMicroSelect dialog(m_app, m_prompt, m_files, *this, this);
    if (dialog.exec() == QDialog::Accepted) {
      SetCalibrationIndicator(true);
      return;
    }
  }
  SetCalibrationIndicator(false);
}

void CPhonometDlg::SetSmoothing(bool on) {
  CGraphical& graph = m_app.m_graph;
  // Smoothing turns on only with data; otherwise the button shows off.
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

void CPhonometDlg::StoreRange() {
  m_app.m_prefs.SetDouble(m_range.m_fMin, "Fmin");
  m_app.m_prefs.SetDouble(m_range.m_fMax, "Fmax");
}
