// File commands of the main window: calibration files, chart pictures, help.
#include "common/CPrompt.h"
#include "common/CUtil.h"
#include "common/picture/CFileKind.h"
#include "common/picture/CPictureWriter.h"
#include "common/ui/CFileChooser.h"
#include "common/ui/CHelpWindow.h"
#include "tracer/ui/ChartView.h"
#include "tracer/ui/TracerMessages.h"
#include "tracer/ui/TracerPaths.h"
#include "tracer/ui/TracerState.h"
#include "tracer/ui/TracerWindow.h"

#include <QFileInfo>

namespace {
constexpr const char* kQuestionTitle = "Curvitrace";
// The first filter shows both kinds of calibration file at once.
constexpr const char* kCalibrationFilter = "Calibration files (*.txt *.frd);;TXT (*.txt);;FRD (*.frd)";

// Start of a save dialog: the folder of the stored directory, else the
// executable's directory.
std::string SaveStart(const std::string& stored, const std::string& exeDir) {
  return stored.empty() ? exeDir : TracerPaths::FolderOf(stored);
}

std::string LastComponent(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/')
    folder.pop_back();
  return QFileInfo(QString::fromStdString(folder)).fileName().toStdString();
}

// The folder is handed to the dialog only when it exists.
const char* ExistingOrEmpty(const std::string& folder) {
  return TracerPaths::IsDirectory(folder) ? folder.c_str() : "";
}
}  // namespace

void TracerWindow::LoadCalibration() {
  const std::string stored = m_services.ReadDirectory("CalibFiles", m_state.m_calibDir);
  m_state.m_calibDir = stored;
  std::string start;
  if (!stored.empty()) {
    const std::string candidate = TracerPaths::FolderOf(stored);
    if (TracerPaths::IsDirectory(candidate)) start = candidate;
  }
  if (start.empty()) {
    start = TracerPaths::StandardFolder(m_state.m_exeDir);
    m_state.m_calibDir = start;
  }
  std::string path;
  if (m_services.m_files != nullptr && m_services.m_files->OpenFile("txt", kCalibrationFilter, start.c_str(), path)) {
    if (m_chartControl->ReadCalibration(path)) {
      m_chartName = TracerPaths::ChartNameOf(path);
      SetCurvePresent(true);
    } else {
      m_services.Message(NotAChartText(path).c_str());
      SetCurvePresent(false);
    }
  }
  Repaint();
}

void TracerWindow::SaveCalibration() {
  if (!CurvePresent()) {
    m_services.Message(TracerMessages::kNoCurveToSave);
    return;
  }
  const std::string stored = m_services.ReadDirectory("CalibFiles", m_state.m_calibDir);
  const std::string start = SaveStart(stored, m_state.m_exeDir);
  // A chart named like its folder would only repeat the folder's name.
  if (!m_chartName.empty() && !start.empty() &&
      CUtil::CompareNoCase(LastComponent(start).c_str(), m_chartName.c_str()) == 0)
    m_chartName.clear();
  const std::string offered = m_chartName.empty() ? "*.txt" : m_chartName + ".txt";
  std::string path;
  if (m_services.m_files != nullptr &&
      m_services.m_files->SaveFile("txt", offered.c_str(), ExistingOrEmpty(start), path)) {
    m_chartName = TracerPaths::ChartNameOf(path);
    if (m_chartControl->WriteCalibration(path)) {
      m_unsavedCurve = false;
      OfferCalibrationFolder(TracerPaths::FolderOf(path));
    } else
      m_services.Message("Cannot save the file to the disk...");
  }
  Repaint();
}

// The calibration folder is shared with Phonometrica, which lists the
// microphones in it: a file saved elsewhere moves it only when the user says so.
void TracerWindow::OfferCalibrationFolder(const std::string& folder) {
  const std::string listed = m_services.ReadDirectory("CalibFiles", m_state.m_calibDir);
  if (CFileKind::SameFile(listed, folder)) return;
  if (TracerPaths::IsDirectory(listed)) {
    const std::string question = "Phonometrica lists the microphones of the calibration folder\n" + listed +
                                 "\n\nMake\n" + folder + "\nthe calibration folder instead?";
    if (m_services.m_prompt == nullptr ||
        m_services.m_prompt->Question(question.c_str(), kQuestionTitle) != CPrompt::Answer::Yes)
      return;
  }
  m_state.m_calibDir = folder;
  m_services.WriteDirectory("CalibFiles", m_state.m_calibDir);
}

void TracerWindow::SaveGraphic() {
  if (!CurvePresent()) {
    m_services.Message(TracerMessages::kNoChartToSave);
    return;
  }
  const std::string stored = m_services.ReadDirectory("Graphics", m_state.m_graphicsDir);
  const std::string start = SaveStart(stored, m_state.m_exeDir);
  const std::string offered = m_chartName.empty() ? "*.png" : m_chartName + ".png";
  std::string path;
  if (m_services.m_files == nullptr ||
      !m_services.m_files->SaveFile("png", offered.c_str(), ExistingOrEmpty(start), path)) {
    Repaint();
    return;
  }
  // The picture carries the new name as its title.
  m_chartName = TracerPaths::ChartNameOf(path);
  m_chartControl->Render();
  const QImage chart = m_chartControl->CopyChartBitmap();
  const bool saved = !chart.isNull() && CPictureWriter::SaveByExtension(chart, path) == CPictureWriter::Result::Saved;
  if (saved) {
    m_state.m_graphicsDir = TracerPaths::FolderOf(path);
    m_services.WriteDirectory("Graphics", m_state.m_graphicsDir);
  } else {
    m_services.Message("Cannot save the file to disk...");
  }
  Repaint();
}

void TracerWindow::Help() {
  if (m_state.m_helpPath.empty()) return;
  CHelpWindow::Show(this, QString::fromStdString(m_state.m_helpPath));
}
