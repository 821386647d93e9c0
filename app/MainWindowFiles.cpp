// Main window: the file commands and the replay of a loaded recording.
#include "app/MainWindow.h"

#include "app/GraphWidget.h"
#include "app/IndicatorButton.h"
#include "app/PhonometricaApp.h"
#include "app/analysis/AnalysisWindow.h"
#include "common/CDataDirectories.h"
#include "common/CPreferences.h"
#include "common/CPrompt.h"
#include "common/CUtil.h"
#include "common/picture/CFilePlan.h"
#include "common/ui/CFileChooser.h"
#include "common/ui/CHelpWindow.h"
#include "graph/CGraphExport.h"
#include "wave/CRecordingFile.h"

#include <QFileInfo>
#include <QThread>

namespace {
// Pause after the graph is cleared and repainted, before the replay's playback is started.
constexpr int kReplaySettleMs = 10;
// Quit waits this long after the timers are killed and before the input device is closed.
constexpr unsigned long kQuitInputMs = 50;
// Quit uses this pause twice: after the input is closed, and again after the sweep is stopped.
constexpr unsigned long kQuitSettleMs = 100;
const char* const kTitle = MainWindow::kMessageTitle;

// An empty path is never a directory: the first byte is tested before any QFileInfo is built.
bool IsDirectory(const char* path) { return path[0] != '\0' && QFileInfo(QString::fromUtf8(path)).isDir(); }

// An output checked before any work: false, with the message shown, when it
// cannot be written (the folder read-only, a directory of that name...).
bool Writable(CPrompt& prompt, const std::string& path, const char* what) {
  // The plan holds the one output to check; Check fills message with the reason when the output
  // cannot be written.
  CFilePlan plan;
  plan.Output(path, what);
  std::string message;
  if (plan.Check(message)) return true;
  prompt.Message(message.c_str(), kTitle);
  return false;
}
}  // namespace

// Picks the folder a file dialog opens in: an empty path gives the program's folder, a directory
// path is used as it is, and a file path gives its folder as CUtil::DirectoryOf reports it.
void MainWindow::InitialDirectory(const char* path, char (&directory)[CUtil::kPathSize]) const {
  if (path[0] == '\0')
    CUtil::CopyText(directory, m_app.m_state.m_exeDir);
  else if (IsDirectory(path))
    CUtil::CopyText(directory, path);
  else
    CUtil::CopyText(directory, CUtil::DirectoryOf(path));
}

// True while the input device is open or the session reports that anything of its own is running.
bool MainWindow::AnythingRuns() const { return m_app.m_state.m_activity.InputOpen() || m_session.AnythingRuns(); }

// Ends a replay from the user-interface thread: the playback thread has stopped
// before anything frees the samples it reads.
void MainWindow::EndReplayNow() {
  // The start button is enabled again after the replay ends, so a new measurement or replay can be
  // started.
  m_session.EndReplay();
  m_controls.m_startButton->setEnabled(true);
}

// The replay is ended first, so the playback thread has stopped before the session frees the
// recording it reads.
void MainWindow::FreeLoadedSamples() {
  EndReplayNow();
  m_session.FreeRecording();
}

// The stored "Wav" path only chooses the folder the dialog opens in; running work is stopped
// before the dialog is shown.
void MainWindow::LoadRecording() {
  AppState& state = m_app.m_state;
  m_app.m_prefs.GetString(state.m_wavPath, "Wav", "");
  char directory[CUtil::kPathSize];
  InitialDirectory(state.m_wavPath, directory);
  if (AnythingRuns()) {
    // A replay's producer stops before the recording is moved or anything freed.
    EndReplayNow();
    StopMeasurement();
    m_app.m_micro.SetCalibrationApplied(false);
  }
  std::string path;
  // Returns with nothing changed when no file is chosen.
  if (!m_files.OpenFile("wav", "*.wav", directory, path)) return;

  CRecordingFile::CLoaded loaded = CRecordingFile::Load(path.c_str(), m_app.m_wave);
  // These three results leave the current recording and its replay untouched; only the message is
  // shown.
  if (loaded.result == CRecordingFile::ELoad::TooShort || loaded.result == CRecordingFile::ELoad::TooBig ||
      loaded.result == CRecordingFile::ELoad::CannotOpen) {
    m_prompt.Message(loaded.message.c_str(), kTitle);
    return;
  }
  // Any other result frees the current recording and remembers the new path, even when that file
  // is then refused below.
  FreeLoadedSamples();
  CUtil::CopyText(state.m_wavPath, path.c_str());
  if (loaded.result != CRecordingFile::ELoad::Accepted) {
    m_prompt.Message(loaded.message.c_str(), kTitle);
    return;
  }
  // A recording tagged with a microphone is shown through that microphone's correction over the
  // recording's own range.
  if (!loaded.microphone.empty()) SelectRecordingMicrophone(loaded.microphone.c_str(), loaded.fMin, loaded.fMax);
  PrepareReplayWindow(loaded.fMin, loaded.fMax);
  OpenAnalysis(path.c_str());  // the Analysis window gets the loaded file

  // m_replayCurve makes later caption changes use the replay wording instead of the measured one.
  m_replayName = loaded.name;
  m_replayCurve = true;
  m_app.m_state.m_activity.RecordingKept();  // the measured curve is replaced
  ShowReplayCaption(true);
  m_curveName = CUtil::StripExtension(CUtil::FileTitle(path.c_str()));
  RepaintNow();

  CWavSamples& samples = loaded.samples;
  // The samples are moved into the session, so loaded no longer holds them; the replay then plays
  // them back.
  m_session.LoadRecording(std::move(samples.samples), samples.count);
  StartReplay();
}

// Example: a replay named a, with microphone M applied, gives the caption Playing "a" captured
// with microphone "M"; with no microphone applied, the second part is left out.
void MainWindow::ShowReplayCaption(bool playing) {
  const std::string microphone = m_app.m_micro.SelectedNameIfApplied();
  std::string caption = (playing ? "Playing \"" : "Recording \"") + m_replayName + "\"";
  if (!microphone.empty()) caption += " captured with microphone \"" + microphone + "\"";
  m_app.m_state.m_view.m_graphCaption = caption;
  RepaintNow();
}

// The recording is shown corrected by the microphone it was made with, or
// uncorrected when that microphone's file is missing or refused; the stored
// choice changes only when the file is applied.
void MainWindow::SelectRecordingMicrophone(const char* name, double fMin, double fMax) {
  MicrophoneCalibrations& micro = m_app.m_micro;
  // A negative index means that no calibration file of that name was found; this case gets its own
  // message.
  const int32_t i = micro.FindMicrophone(name);
  if (i >= 0 && micro.LoadCorrection(i, fMin, fMax)) {
    m_app.m_prefs.SetString(micro.Name(i).c_str(), "MicroSelected");
    micro.SetSelected(i);
    micro.SetCalibrationApplied(true);
    return;
  }
  if (i < 0) {
    char text[CUtil::kFormatSize];
    CUtil::FormatText(text, "The calibration file of microphone \"%s\" was not found in %s", name,
                      micro.SearchedFolders().c_str());
    m_prompt.Message(text, kTitle);
  } else {
    m_prompt.Message(MicrophoneCalibrations::InvalidCurveText(micro.Path(i)).c_str(), kTitle);
  }
  micro.SetCalibrationApplied(false);
}

// Smoothing is turned off and the start button is set to stop, before the range is set to the
// recording's.
void MainWindow::PrepareReplayWindow(double fMin, double fMax) {
  SetSmoothing(false);
  SetStartBusy();  // the start button stops the replay
  m_app.m_graph.ResetCurve();
  ResetCursor();
  m_app.m_graph.ClearMeasurementEnded();
  // Both ends are first set without validation, so that the validating pass sees the two loaded
  // ends together and never one loaded end against the old other end.
  SetFMin(fMin, false);
  SetFMax(fMax, false);
  SetFMin(fMin, true);
  SetFMax(fMax, true);
  // The loaded range counts as measured, so a later change of calibration or a widening of the
  // range treats the recording as a curve on screen.
  m_app.m_state.m_view.m_measuredFMin = fMin;
  m_app.m_state.m_view.m_measuredFMax = fMax;
  m_app.m_prefs.SetString(m_app.m_state.m_wavPath, "Wav");
}

void MainWindow::StartReplay() {
  // Does nothing while a measurement runs. Otherwise the old curve is cleared and repainted, and
  // the output is chosen before the playback starts.
  if (m_app.m_state.m_activity.Measuring()) return;
  m_session.Clear();
  ResetCursor();
  RepaintNow();
  QThread::msleep(kReplaySettleMs);
  ChooseOutputIfClosed();
  // A failed start is reported, and the window goes back to stopped, with no calibration applied
  // and the start button enabled.
  if (!Succeeded(m_session.StartReplay())) {
    StopMeasurement();
    m_app.m_micro.SetCalibrationApplied(false);
    EndReplayNow();
  }
}

void MainWindow::SaveRecording() {
  const CMeasurementSession& audio = m_session;
  AppState& state = m_app.m_state;
  const bool ended = m_app.m_graph.MeasurementEnded();
  // Saving needs a finished measurement with at least kMinSavedSamples samples recorded.
  if (!ended || audio.SavedLength() < CRecordingFile::kMinSavedSamples) {
    m_prompt.Message("No new capture performed", kTitle);
    return;
  }
  char directory[CUtil::kPathSize];
  InitialDirectory(state.m_wavPath, directory);
  std::string path;
  if (!m_files.SaveFile("wav", OfferedName("wav").c_str(), directory, path)) return;
  // The target is checked before any writing, so a folder that cannot be written is reported up
  // front.
  if (!Writable(m_prompt, path, "The recording")) return;
  std::string message;
  const std::string microphone = m_app.m_micro.SelectedNameIfApplied();
  // Tagged with its sweeps as the command line tags a repeated measurement.
  CRecordingLayout layout;
  layout.m_sweeps = RecordedSweeps();
  const CRecordingFile::ESave result =
      CRecordingFile::Save(m_app.m_wave, path.c_str(), ended, audio.Recording(), audio.SavedLength(), m_range.m_fMin,
                           m_range.m_fMax, microphone.c_str(), message, layout);
  // The path and the offered name are kept unless the file could not be created or there was
  // nothing to save. Only a full save marks the measurement as kept, and every other result shows
  // its message.
  if (result != CRecordingFile::ESave::CannotCreate && result != CRecordingFile::ESave::NoCapture) {
    CUtil::CopyText(state.m_wavPath, path.c_str());
    m_curveName = CUtil::StripExtension(CUtil::FileTitle(path.c_str()));
    m_app.m_prefs.SetString(path.c_str(), "Wav");
  }
  if (result == CRecordingFile::ESave::Saved) m_app.m_state.m_activity.RecordingKept();
  if (result != CRecordingFile::ESave::Saved) m_prompt.Message(message.c_str(), kTitle);
}

void MainWindow::SaveCurvePicture() {
  // The picture path is stored under "Curves", apart from the recording's "Wav" path. It is stored
  // before the image is written.
  if (!m_app.m_graph.HasData()) {
    m_prompt.Message("No response curve on screen", kTitle);
    return;
  }
  char stored[CUtil::kPathSize];
  m_app.m_prefs.GetString(stored, "Curves", "");
  char directory[CUtil::kPathSize];
  InitialDirectory(stored, directory);
  std::string path;
  if (!m_files.SaveFile("png", OfferedName("png").c_str(), directory, path)) return;
  if (!Writable(m_prompt, path, "The picture")) return;
  m_app.m_prefs.SetString(path.c_str(), "Curves");
  // The cursor read-out is part of the picture only when the user wants it.
  const bool withCursor = m_app.m_painter.CursorShown() &&
                          m_prompt.Question("Keep the cursor read-out in the picture?", kTitle) == CPrompt::Answer::Yes;
  std::string error;
  if (!CGraphExport::SaveGraphImage(m_app.m_painter, path, &m_prompt, withCursor, &error))
    m_prompt.Message((error.empty() ? "Could not write the picture " + path : error).c_str(), kTitle);
  // Repaints the window once the dialogs are gone.
  update();
}

// Smoothing turns on only when a curve exists and is not already smoothed; any other call turns it
// off.
void MainWindow::ToggleSmoothing() { SetSmoothing(m_app.m_graph.HasData() && !m_app.m_state.m_view.m_showSmoothed); }

void MainWindow::PrintCurve() {
  if (!m_graph->Painted()) return;
  const char* wavPath = m_app.m_state.m_wavPath;
  // The print title is the recording's file name without its extension when the stored path has at
  // least two characters, otherwise the message title.
  const std::string title = CUtil::TextLength(wavPath) >= 2 ? CUtil::StripExtension(CUtil::FileTitle(wavPath)) : kTitle;
  m_app.m_printer.PrintGraph(m_app.m_painter, title, m_dialogs.m_print, &m_prompt);
}

void MainWindow::ShowHelp() {
  const char* path = m_app.m_state.m_helpPath;
  // Returns at once when the stored help path opens a window. Otherwise each candidate location is
  // listed, separated by ", ", in the message.
  if (path[0] != '\0' && CHelpWindow::Show(this, QString::fromUtf8(path)) != nullptr) return;
  std::string looked;
  for (const std::string& candidate :
       CDataDirectories::HelpFileCandidates(m_app.m_state.m_exeDir, PhonometricaApp::kHelpFile))
    looked += (looked.empty() ? "" : ", ") + candidate;
  m_prompt.Message(("The help file was not found; looked for " + looked).c_str(), kTitle);
}

// The save dialogs offer the recording's name, or one made when the capture started.
std::string MainWindow::OfferedName(const char* extension) const {
  // Example: with no name kept and extension png, the offered name is Capture.png.
  const std::string name = m_curveName.empty() ? std::string("Capture") : m_curveName;
  return name + "." + extension;
}

bool MainWindow::Quit() {
  const MainActivity& activity = m_app.m_state.m_activity;
  const char* question = nullptr;
  // A running measurement or replay, or an unsaved one, needs a Yes before quitting; any other
  // answer cancels, and the method returns false.
  if (activity.Measuring() || m_session.Replaying())
    question = "A measurement is running. Stop it and quit?";
  else if (activity.Unsaved())
    question = "The last measurement has not been saved. Quit and lose it?";
  if (question != nullptr && m_prompt.Question(question, kTitle) != CPrompt::Answer::Yes) return false;
  // Its size and place are kept for the next run.
  if (auto* analysis = findChild<AnalysisWindow*>(QString(), Qt::FindDirectChildrenOnly)) analysis->close();
  CHelpWindow::CloseAll();
  // The timers are killed and their ids cleared before the devices are closed.
  killTimer(m_settingsTimer);
  killTimer(m_meterTimer);
  killTimer(m_repaintTimer);
  m_settingsTimer = m_meterTimer = m_repaintTimer = 0;
  QThread::msleep(kQuitInputMs);
  CloseInputDevice();
  QThread::msleep(kQuitSettleMs);
  // The sweep is stopped after the input has closed, and the recording is freed last, once the
  // replay has ended.
  m_session.StopSweep();
  QThread::msleep(kQuitSettleMs);
  FreeLoadedSamples();
  m_closing = true;
  close();
  emit Closed();
  return true;
}
