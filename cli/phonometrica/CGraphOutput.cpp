// The graph outputs drawn with Qt on the off-screen platform.
#include "cli/phonometrica/CGraphOutput.h"

#include "calibration/CMicroListProc.h"
#include "common/CDataDirectories.h"
#include "common/CPreferences.h"
#include "common/CPrompt.h"
#include "common/CUtil.h"
#include "common/picture/CPictureWriter.h"
#include "graph/CGraphExport.h"
#include "graph/CGraphPainter.h"
#include "graph/CGraphView.h"
#include "graph/CGraphical.h"
#include "graph/CPdfPrintSetup.h"
#include "graph/CPrinter.h"

#include <QGuiApplication>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

constexpr int32_t kLastColumn = 1000;
constexpr int32_t kAppliedIndex = 0;  // any valid selection: the correction is subtracted

// The drawing needs a GUI application; the command line draws off-screen only. The
// application lives while the caller's drawing objects do (declare them after it).
std::unique_ptr<QGuiApplication> MakeGuiApplication() {
  if (QCoreApplication::instance() != nullptr) {
    return nullptr;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int argc = 1;
  static char name[] = "phonometrica-cli";
  static char* argv[] = {name, nullptr};
  return std::make_unique<QGuiApplication>(argc, argv);
}

bool HasExtension(const std::string& path, const char* ext) {
  return CUtil::CompareNoCase(CPictureWriter::Extension(path).c_str(), ext) == 0;
}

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

bool CGraphOutput::Fail(const std::string& message) {
  m_error = message;
  return false;
}

bool CGraphOutput::Read(COptionParser& parser) {
  CRequest& r = m_request;
  const char* png = parser.Text("--png");
  const char* bmp = parser.Text("--bmp");
  if (png != nullptr && bmp != nullptr) {
    return Fail("--png and --bmp exclude each other");
  }
  if (png != nullptr && !HasExtension(png, "png")) {
    return Fail(std::string("--png needs a .png file name: ") + png);
  }
  if (bmp != nullptr && !HasExtension(bmp, "bmp")) {
    return Fail(std::string("--bmp needs a .bmp file name: ") + bmp);
  }
  r.m_picture = png != nullptr ? png : (bmp != nullptr ? bmp : "");
  r.m_pdf = parser.Text("--pdf", "");
  r.m_calib = parser.Text("--calib", "");
  r.m_smooth = parser.Has("--smooth");
  double cursor = 0.0;
  if (!parser.Number("--cursor", 0.0, cursor) ||
      !parser.Number("--display-fmin", 0.0, r.m_displayFMin) ||
      !parser.Number("--display-fmax", 0.0, r.m_displayFMax)) {
    return Fail(parser.Error());
  }
  if (cursor < 0 || cursor > kLastColumn || cursor != std::floor(cursor)) {
    return Fail("--cursor needs a whole column from 0 to 1000");
  }
  r.m_cursor = static_cast<int32_t>(cursor);
  const bool bothLimits = r.m_displayFMin > 0 && r.m_displayFMax > 0;
  if (r.m_displayFMin < 0 || r.m_displayFMax < 0 || (bothLimits && r.m_displayFMin >= r.m_displayFMax)) {
    return Fail("the display range needs 0 < --display-fmin < --display-fmax");
  }
  return true;
}

std::string CGraphOutput::Caption(const std::string& recording) const {
  if (recording.empty()) {
    return m_calibName.empty() ? "Phonometrica Capture"
                               : "Phonometrica Capture with microphone \"" + m_calibName + "\"";
  }
  return m_calibName.empty()
             ? "Playing File \"" + recording + "\""
             : "Playing \"" + recording + "\" captured with microphone \"" + m_calibName + "\"";
}

// A path is read as it is; a name is looked up in the calibration directory the
// program itself uses, as the microphone selection does.
bool CGraphOutput::FindCalibration(const std::string& nameOrPath, std::string& path, std::string& name,
                                   std::string& error) {
  std::error_code ec;
  if (std::filesystem::is_regular_file(nameOrPath, ec)) {
    path = nameOrPath;
    name = CUtil::FileStem(nameOrPath.c_str());
    return true;
  }
  CPreferences prefs;
  if (!prefs.Open()) {
    error = "cannot open the preferences to find the calibration directory";
    return false;
  }
  char exeDir[CUtil::kPathSize] = {};
  CUtil::GetExeDirectory(exeDir);
  CDataDirectories directories(prefs, exeDir);
  CGraphical files;  // holds a file's points while the list is checked
  CMicroListProc proc;
  proc.Attach(nullptr, &files, nullptr);
  CUtil::CopyText(proc.m_calibDir, directories.Resolve(CDataDirectories::kCalibFiles).c_str());
  const int index = proc.FindMicrophone(nameOrPath.c_str());
  if (index < 0) {
    error = "no readable calibration file \"" + nameOrPath + "\" in " + proc.m_calibDir;
    return false;
  }
  path = proc.m_calibPaths[index];
  name = proc.m_calibNames[index];
  return true;
}

bool CGraphOutput::LoadCalibration(double fMin, double fMax, double* correction) {
  CGraphical files;  // holds the file's points while they are read
  CMicroListProc proc;
  proc.Attach(nullptr, &files, nullptr);
  std::string path;
  if (!FindCalibration(m_request.m_calib, path, m_calibName, m_error)) {
    return false;
  }
  if (!proc.ReadCalibrationCurve(path.c_str(), fMin, fMax, correction)) {
    return Fail("cannot read the calibration file " + path);
  }
  return true;
}

// The page goes to a new file beside the target, which replaces an older PDF only
// once the job has ended well.
bool CGraphOutput::PrintToPdf(const CGraphPainter& painter, const std::string& title, CPrompt& prompt) {
  const std::string& target = m_request.m_pdf;
  const std::string partial = target + ".partial";
  m_error.clear();
  CPdfPrintSetup setup(partial);
  CPrinter().PrintGraph(painter, title, setup, &prompt, m_request.m_cursor > 0);
  std::error_code ec;
  if (m_error.empty() && std::filesystem::file_size(partial, ec) > 0 && !ec) {
    std::filesystem::rename(partial, target, ec);
    if (!ec) {
      return true;
    }
  }
  std::filesystem::remove(partial, ec);
  return Fail(m_error.empty() ? "cannot write " + target : m_error);
}

bool CGraphOutput::Write(const CGraphical& measured, double fMin, double fMax,
                         const std::string& recording, const std::string& title) {
  const bool calibrate = !m_request.m_calib.empty();
  if (m_request.m_picture.empty() && m_request.m_pdf.empty() && !calibrate) {
    return true;
  }
  auto graph = std::make_unique<CGraphical>();
  if (calibrate && !LoadCalibration(fMin, fMax, graph->m_calibCorrection)) {
    return false;
  }
  // The points enter as during the measurement, corrected when calibration is applied.
  graph->m_selectedMicrophone.store(calibrate ? kAppliedIndex : -1);
  graph->m_calibrationApplied.store(calibrate ? 1 : 0);
  graph->ResetCurve();
  const int32_t count = measured.PointCount();
  for (int32_t k = 0; k < count; ++k) {
    graph->AddPoint(measured.RawPoint(k));
  }
  if (m_request.m_smooth) {
    graph->Smooth();
  }
  graph->m_cursorColumn = m_request.m_cursor;

  const std::unique_ptr<QGuiApplication> application = MakeGuiApplication();
  CGraphView view;
  view.m_measuredFMin = fMin;
  view.m_measuredFMax = fMax;
  view.m_fMin = m_request.m_displayFMin > 0 ? m_request.m_displayFMin : fMin;
  view.m_fMax = m_request.m_displayFMax > 0 ? m_request.m_displayFMax : fMax;
  view.m_showSmoothed = m_request.m_smooth;
  view.m_graphCaption = Caption(recording);
  CGraphPainter painter(*graph);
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
