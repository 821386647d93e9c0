// Main window: the file commands and the replay of a loaded recording.
#include "app/CPhonometDlg.h"

#include "app/CGraphWindow.h"
#include "app/CPhonometApp.h"
#include "app/CStateButton.h"
#include "common/CPreferences.h"
#include "common/CPrompt.h"
#include "common/CUtil.h"
#include "common/ui/CFileChooser.h"
#include "common/ui/CHelpWindow.h"
#include "graph/CGraphExport.h"
#include "wave/CRecordingFile.h"

#include <QFileInfo>
#include <QThread>

namespace {
constexpr int kReplaySettleMs = 10;
constexpr unsigned long kQuitInputMs = 50;
constexpr unsigned long kQuitSettleMs = 100;
const char* const kTitle = "Phonometrica";

// An empty path is never treated as a directory, and no file check is made for it.
bool IsDirectory(const char* path) { return path[0] != '\0' && QFileInfo(QString::fromUtf8(path)).isDir(); }
}  // namespace

void CPhonometDlg::InitialDirectory(const char* path, char (&directory)[CUtil::kPathSize]) const {
  // Empty gives the executable directory, a directory is used as is, and anything else, such as a
  // stored file path, gives that file's directory.
  if (path[0] == '\0')
    CUtil::CopyText(directory, m_app.m_state.m_exeDir);
  else if (IsDirectory(path))
    CUtil::CopyText(directory, path);
  else
    CUtil::CopyText(directory, CUtil::DirectoryOf(path));
}

bool CPhonometDlg::AnythingRuns() const {
  // True if a capture is flagged, the input is open, or the session reports activity.
  return m_app.m_state.m_capturing != 0 || m_app.m_state.m_inputOpen != 0 || m_session.AnythingRuns();
}

// Ends a replay from the user-interface thread: the playback thread has stopped
// before anything frees the samples it reads.
void CPhonometDlg::EndReplayNow() {
  m_session.EndReplay();
  m_controls.m_startButton->setEnabled(true);
}

void CPhonometDlg::FreeLoadedSamples() {
  EndReplayNow();
  m_session.FreeRecording();
}

void CPhonometDlg::LoadRecording() {
  CAppState& state = m_app.m_state;
  // The last recording path is reread from the preferences and becomes empty when the key is
  // missing.
  m_app.m_prefs.GetString(state.m_wavPath, "Wav", "");
  char directory[CUtil::kPathSize];
  InitialDirectory(state.m_wavPath, directory);
  if (AnythingRuns()) {
    // A replay's producer stops before the recording is moved or anything freed.
    EndReplayNow();
    StopMeasurement();
    SetCalibrationIndicator(false);
    state.m_capturing = 0;
  }
  std::string path;
  // A cancelled chooser returns with anything that was running already stopped above.
  if (!m_files.OpenFile("wav", "*.wav", directory, path)) return;

  CRecordingFile::CLoaded loaded = CRecordingFile::Load(path.c_str(), m_app.m_wave);
  // These three results return before the previous samples are freed or the path is stored.
  if (loaded.result == CRecordingFile::ELoad::TooShort || loaded.result == CRecordingFile::ELoad::TooBig ||
      loaded.result == CRecordingFile::ELoad::CannotOpen) {
    m_prompt.Message(loaded.message.c_str(), kTitle);
    return;
  }
  // Any other result frees the previous samples and stores the path, even when the file is refused
  // just below.
  FreeLoadedSamples();
  CUtil::CopyText(state.m_wavPath, path.c_str());
  if (loaded.result != CRecordingFile::ELoad::Accepted) {
    m_prompt.Message(loaded.message.c_str(), kTitle);
    return;
  }
  // A microphone named in the file is selected for the file's frequency range before the window is
  // prepared.
  if (!loaded.microphone.empty()) SelectRecordingMicrophone(loaded.microphone.c_str(), loaded.fMin, loaded.fMax);
  PrepareReplayWindow(loaded.fMin, loaded.fMax);
  OpenAnalysis(path.c_str());  // the Analysis window gets the loaded file

  const int32_t selected = m_app.m_micro.SelectedMicrophone();
  char caption[CUtil::kFormatSize];
  // The index is range-checked because -1 stands for no selected microphone.
  if (selected >= 0 && selected < m_app.m_micro.Count())
    CUtil::FormatText(caption, "Playing \"%s\" captured with microphone \"%s\"", loaded.name.c_str(),
                      m_app.m_micro.Name(selected).c_str());
  else
    CUtil::FormatText(caption, "Playing File \"%s\"", loaded.name.c_str());
  state.m_view.m_graphCaption = caption;
  m_replayCurve = true;
  m_curveName = CUtil::StripExtension(CUtil::FileTitle(path.c_str()));
  RepaintNow();

  CWavSamples& samples = loaded.samples;
  // The samples move into the session; the replay starts only after the caption has been drawn.
  m_session.LoadRecording(std::move(samples.samples), samples.count);
  StartReplay();
}

void CPhonometDlg::SelectRecordingMicrophone(const char* name, double fMin, double fMax) {
  MicrophoneCalibrations& micro = m_app.m_micro;
  CPreferences& prefs = m_app.m_prefs;
  char previous[CUtil::kPathSize];
  prefs.GetString(previous, "MicroSelected", "");
  // The name is stored first and the previous value restored on every failing branch, so the
  // preference keeps only a name whose correction loaded.
  prefs.SetString(name, "MicroSelected");
  const int32_t i = micro.FindMicrophone(name);
  if (i < 0) {
    char text[CUtil::kFormatSize];
    CUtil::FormatText(text, "Sorry, could not find microphone \"%s\" for calibration", name);
    m_prompt.Message(text, kTitle);
  } else if (micro.LoadCorrection(i, fMin, fMax)) {
    micro.SetSelected(i);
    SetCalibrationIndicator(true);
    return;
  } else {
    m_prompt.Message(MicrophoneCalibrations::InvalidCurveText(micro.Path(i)).c_str(), kTitle);
  }
  prefs.SetString(previous, "MicroSelected");
  micro.SetSelected(-1);
}

void CPhonometDlg::PrepareReplayWindow(double fMin, double fMax) {
  SetSmoothing(false);
  SetStartBusy();  // the start button stops the replay
  m_app.m_graph.ResetCurve();
  ResetCursor();
  m_app.m_graph.ClearMeasurementEnded();
  SetFMin(fMin, false);
  SetFMax(fMax, false);
  SetFMin(fMin, true);
  SetFMax(fMax, true);
  m_app.m_state.m_view.m_measuredFMin = fMin;
  m_app.m_state.m_view.m_measuredFMax = fMax;
  m_app.m_prefs.SetString(m_app.m_state.m_wavPath, "Wav");
}

void CPhonometDlg::StartReplay() {
  // Nothing is replayed while a capture runs.
  if (m_app.m_state.m_capturing != 0) return;
  m_session.Clear();
  ResetCursor();
  RepaintNow();
  QThread::msleep(kReplaySettleMs);
  ChooseOutputIfClosed();
  // On failure the measurement, the indicator and the replay are reset so the start button works
  // again.
  if (!Succeeded(m_session.StartReplay())) {
    StopMeasurement();
    SetCalibrationIndicator(false);
    EndReplayNow();
  }
}

void CPhonometDlg::SaveRecording() {
  const CMeasurementSession& audio = m_session;
  CAppState& state = m_app.m_state;
  const bool ended = m_app.m_graph.MeasurementEnded();
  // Saving needs a finished measurement with at least kMinSavedSamples recorded samples.
  if (!ended || audio.SavedLength() < CRecordingFile::kMinSavedSamples) {
    m_prompt.Message("No new capture performed", kTitle);
    return;
  }
  char directory[CUtil::kPathSize];
  InitialDirectory(state.m_wavPath, directory);
  std::string path;
  if (!m_files.SaveFile("wav", OfferedName("wav").c_str(), directory, path)) return;
  std::string message;
  const std::string microphone = m_app.m_micro.SelectedNameIfApplied();
  const CRecordingFile::ESave result =
      CRecordingFile::Save(m_app.m_wave, path.c_str(), ended, audio.Recording(), audio.SavedLength(), m_range.m_fMin,
                           m_range.m_fMax, microphone.c_str(), message);
  // The path is remembered for every result except these two, including results that still show a
  // message.
  if (result != CRecordingFile::ESave::CannotCreate && result != CRecordingFile::ESave::NoCapture) {
    CUtil::CopyText(state.m_wavPath, path.c_str());
    m_curveName = CUtil::StripExtension(CUtil::FileTitle(path.c_str()));
    m_app.m_prefs.SetString(path.c_str(), "Wav");
  }
  if (result != CRecordingFile::ESave::Saved) m_prompt.Message(message.c_str(), kTitle);
}

void CPhonometDlg::SaveCurvePicture() {
  if (!m_app.m_graph.HasData()) {
    m_prompt.Message("No Response Curve on screen", kTitle);
    return;
  }
  char stored[CUtil::kPathSize];
  m_app.m_prefs.GetString(stored, "Curves", "");
  char directory[CUtil::kPathSize];
  InitialDirectory(stored, directory);
  std::string path;
  if (!m_files.SaveFile("png", OfferedName("png").c_str(), directory, path)) return;
  m_app.m_prefs.SetString(path.c_str(), "Curves");
  // The cursor read-out is part of the picture only when the user wants it.
  const bool withCursor = m_app.m_painter.CursorShown() &&
                          m_prompt.Question("Keep the cursor read-out in the picture?", kTitle) == CPrompt::Answer::Yes;
  if (!CGraphExport::SaveGraphImage(m_app.m_painter, path, &m_prompt, withCursor))
    m_prompt.Message("Cannot save the file to disk...", kTitle);
  update();
}

// Smoothing goes on only when data exists and it is currently off; any other case turns it off.
void CPhonometDlg::ToggleSmoothing() { SetSmoothing(m_app.m_graph.HasData() && !m_app.m_state.m_view.m_showSmoothed); }

void CPhonometDlg::PrintCurve() {
  if (!m_graphWindow->Painted()) return;
  const char* wavPath = m_app.m_state.m_wavPath;
  // Paths shorter than two characters fall back to the program title.
  const std::string title = CUtil::TextLength(wavPath) >= 2 ? CUtil::StripExtension(CUtil::FileTitle(wavPath)) : kTitle;
  m_app.m_printer.PrintGraph(m_app.m_painter, title, m_dialogs.m_print, &m_prompt);
}

void CPhonometDlg::ShowHelp() {
  if (m_app.m_state.m_helpPath[0] == '\0') return;
  CHelpWindow::Show(this, QString::fromUtf8(m_app.m_state.m_helpPath));
}

// The save dialogs offer the recording's name, or one made when the capture started.
std::string CPhonometDlg::OfferedName(const char* extension) const {
  // An empty curve name offers "Capture.wav" or "Capture.png".
  const std::string name = m_curveName.empty() ? std::string("Capture") : m_curveName;
  return name + "." + extension;
}

void CPhonometDlg::Quit() {
  // Only a running capture or replay asks for confirmation; an open input alone does not.
  if ((m_app.m_state.m_capturing != 0 || m_session.Replaying()) &&
      m_prompt.Question("A measurement is running. Stop it and quit?", kTitle) != CPrompt::Answer::Yes)
    return;
  // The timers stop first so no tick touches the devices while they close.
  killTimer(m_settingsTimer);
  killTimer(m_meterTimer);
  killTimer(m_repaintTimer);
  m_settingsTimer = m_meterTimer = m_repaintTimer = 0;
  QThread::msleep(kQuitInputMs);
  CloseInputDevice();
  QThread::msleep(kQuitSettleMs);
  m_session.StopSweep();
  QThread::msleep(kQuitSettleMs);
  // FreeLoadedSamples ends any replay before the samples go.
  FreeLoadedSamples();
  // done ends the exec call in Main.
  done(QDialog::Rejected);
}
