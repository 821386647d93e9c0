// The graph outputs drawn with Qt on the off-screen platform.
#include "cli/phonometrica/CGraphOutput.h"
#include "common/CalibrationText.h"
#include "common/picture/OffscreenApplication.h"

#include "calibration/CMicroListProc.h"
#include "cli/phonometrica/CPreferencesSnapshot.h"
#include "common/CDataDirectories.h"
#include "common/CPreferences.h"
#include "common/CPrompt.h"
#include "common/CUtil.h"
#include "common/picture/CFileKind.h"
#include "common/picture/CFileReplace.h"
#include "curve/CGraphical.h"
#include "graph/CGraphExport.h"
#include "graph/CGraphPainter.h"
#include "graph/CGraphView.h"
#include "graph/CPdfPrintSetup.h"
#include "graph/CPrinter.h"

#include <QGuiApplication>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

// Reports the prompt's messages (there is no one to click OK) on the error text.
class CConsolePrompt : public CPrompt {
 public:
  explicit CConsolePrompt(std::string& sink) : m_sink(sink) {}
  void Message(const char* text, const char*, uint32_t) override { m_sink = text; }
  Answer Question(const char*, const char*) override { return Answer::No; }

 private:
  std::string& m_sink;
};

}  // namespace

// A path is read as it is; a name is looked up in the calibration directory the
// program itself uses, as the microphone selection does. Looking it up reads the
// preferences through the same code as the window, which stores defaults back:
// the store is put back as it was, the command line changes no preference.
bool CGraphOutput::LoadCorrection(double fMin, double fMax, double* correction) {
  CGraphical files;  // holds the file's points while they are read
  CMicroListProc proc;
  proc.Attach(nullptr, &files, nullptr);
  std::string why;
  if (CalibrationIsPath()) {
    if (!CFileKind::CheckInput(m_request.m_calib, why)) {
      return Fail("cannot read the calibration file " + m_request.m_calib + ": " + why);
    }
    m_calibName = CUtil::FileStem(m_request.m_calib.c_str());
    if (!proc.ReadCalibrationCurve(m_request.m_calib.c_str(), fMin, fMax, correction)) {
      return Fail(CalibrationFileProblem(m_request.m_calib.c_str()));
    }
    return true;
  }
  std::string path;
  if (!FindCalibration(m_request.m_calib, m_programDir, path, m_calibName, m_error)) {
    return false;
  }
  if (!CFileKind::CheckInput(path, why) || !proc.ReadCalibrationCurve(path.c_str(), fMin, fMax, correction)) {
    return Fail("no readable calibration file \"" + m_request.m_calib + "\" in " +
                std::filesystem::path(path).parent_path().string());
  }
  return true;
}

bool CGraphOutput::FindCalibration(const std::string& name, const std::string& programDir, std::string& path,
                                   std::string& microphone, std::string& error) {
  const CPreferencesSnapshot snapshot;
  CPreferences prefs;
  if (!prefs.Open()) {
    error = "cannot open the preferences to find the calibration directory";
    return false;
  }
  char exeDir[CUtil::kPathSize] = {};
  if (programDir.empty()) {
    CUtil::GetExeDirectory(exeDir);
  } else {
    CUtil::CopyText(exeDir, programDir.c_str());
  }
  CDataDirectories directories(prefs, exeDir);
  CGraphical files;  // holds a file's points while the list is checked
  CMicroListProc proc;
  proc.Attach(nullptr, &files, nullptr);
  CUtil::CopyText(proc.m_calibDir, directories.Resolve(CDataDirectories::kCalibFiles).c_str());
  const int index = proc.FindMicrophone(name.c_str());
  if (index < 0) {
    error = "no readable calibration file \"" + name + "\" in " + proc.m_calibDir;
    return false;
  }
  path = proc.m_calibPaths[index];
  microphone = proc.m_calibNames[index];
  return true;
}

// The page goes to a new, uniquely named file beside the target, which replaces an
// older PDF only once the job has ended well.
bool CGraphOutput::PrintToPdf(const CGraphPainter& painter, const std::string& title, CPrompt& prompt) {
  CFileReplace file(m_request.m_pdf);
  if (!file.Open()) {
    return Fail(file.Error());
  }
  m_error.clear();
  CPdfPrintSetup setup(file.ReleaseToName());
  CPrinter().PrintGraph(painter, title, setup, &prompt, m_request.m_cursor > 0);
  if (!m_error.empty()) {
    return false;
  }
  return file.Commit() || Fail(file.Error());
}

bool CGraphOutput::Write(const CGraphical& measured, double fMin, double fMax, const std::string& recording,
                         const std::string& title) {
  const bool calibrate = !m_request.m_calib.empty();
  if (m_request.m_picture.empty() && m_request.m_pdf.empty() && !calibrate) {
    return true;
  }
  auto graph = std::make_unique<CGraphical>();
  if (calibrate && !LoadCorrection(fMin, fMax, graph->m_calibCorrection)) {
    return false;
  }
  // The points enter as during the measurement, corrected when calibration is applied.
  graph->SetCorrectionActive(calibrate);
  graph->ResetCurve();
  const int32_t count = measured.PointCount();
  for (int32_t k = 0; k < count; ++k) {
    graph->AddPoint(measured.RawPoint(k));
  }
  if (m_request.m_smooth) {
    graph->Smooth();
  }

  const std::unique_ptr<QGuiApplication> application = MakeOffscreenApplication();
  CGraphView view;
  view.m_measuredFMin = fMin;
  view.m_measuredFMax = fMax;
  view.m_fMin = m_request.m_displayFMin > 0 ? m_request.m_displayFMin : fMin;
  view.m_fMax = m_request.m_displayFMax > 0 ? m_request.m_displayFMax : fMax;
  view.m_showSmoothed = m_request.m_smooth;
  view.m_graphCaption = Caption(recording);
  CGraphPainter painter(*graph);
  painter.Plot().m_cursorColumn = m_request.m_cursor;
  if (!painter.Paint(view)) {
    return Fail("cannot draw the graph");
  }
  CConsolePrompt prompt(m_error);
  const std::string& picture = m_request.m_picture;
  if (!picture.empty() && !CGraphExport::SaveGraphImage(painter, picture, &prompt, m_request.m_cursor > 0)) {
    return Fail("Cannot save the file to disk... (" + picture + ")");
  }
  if (!m_request.m_pdf.empty() && !PrintToPdf(painter, title, prompt)) {
    return false;
  }
  return true;
}
