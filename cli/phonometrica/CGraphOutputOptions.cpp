// The graph output options: read and checked without the drawing code, so that a
// run that draws nothing loads no Qt library.
#include "cli/phonometrica/CGraphOutput.h"

#include "calibration/CalibrationFile.h"
#include "calibration/MicrophoneCalibrations.h"
#include "cli/phonometrica/CPreferencesFile.h"
#include "common/CDataDirectories.h"
#include "common/CUtil.h"
#include "curve/ResponseCurve.h"

#include <sys/stat.h>
#include <cmath>
#include <string>

namespace {

// The highest --cursor column accepted; 0 means no cursor read-out, because a cursor is drawn only
// when the column is above 0.
constexpr int32_t kLastColumn = 1000;

// The text after the last dot, empty when there is no dot or the dot lies in a directory part:
// "out.d/graph" gives "", "a/b.PNG" gives "PNG".
std::string ExtensionOf(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  const std::size_t slash = path.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
    return {};
  }
  return path.substr(dot + 1);
}

bool HasExtension(const std::string& path, const char* ext) {
  // Case-insensitive, so "graph.PNG" passes --png.
  return CUtil::CompareNoCase(ExtensionOf(path).c_str(), ext) == 0;
}

}  // namespace

bool CGraphOutput::Fail(const std::string& message) {
  m_error = message;
  return false;
}

// Options are checked in order, and the first refused one sets Error(). Fields stored before that
// point, such as the picture path, stay set.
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
  // Only one picture path is kept. Arguments later tells its format from the extension, which
  // these checks make png or bmp.
  r.m_picture = png != nullptr ? png : (bmp != nullptr ? bmp : "");
  r.m_pdf = parser.Text("--pdf", "");
  r.m_calib = parser.Text("--calib", "");
  r.m_smooth = parser.Has("--smooth");
  // A missing option keeps its default of 0, which means no cursor for --cursor and the measured
  // range for each display limit.
  double cursor = 0.0;
  if (!parser.Number("--cursor", 0.0, cursor) || !parser.Number("--display-fmin", 0.0, r.m_displayFMin) ||
      !parser.Number("--display-fmax", 0.0, r.m_displayFMax)) {
    return Fail(parser.Error());
  }
  // The column must be whole and within 0..1000, so 2.5 and 1001 are refused while 1000 is kept.
  if (cursor < 0 || cursor > kLastColumn || cursor != std::floor(cursor)) {
    return Fail("--cursor needs a whole column from 0 to 1000");
  }
  r.m_cursor = static_cast<int32_t>(cursor);
  // Either limit may be set alone. Only when both are set must the lower be below the upper, so
  // 100 with 0 passes but 500 with 200 fails.
  const bool bothLimits = r.m_displayFMin > 0 && r.m_displayFMax > 0;
  if (r.m_displayFMin < 0 || r.m_displayFMax < 0 || (bothLimits && r.m_displayFMin >= r.m_displayFMax)) {
    return Fail("the display range needs 0 < --display-fmin < --display-fmax");
  }
  return true;
}

// Rebuilds the options in the form Read accepts. The cursor and display limits are always written,
// zero defaults included. --calib is left out because the helper receives points already
// corrected.
std::vector<std::string> CGraphOutput::Arguments() const {
  const CRequest& r = m_request;
  std::vector<std::string> arguments;
  if (!r.m_picture.empty()) {
    arguments.insert(arguments.end(), {HasExtension(r.m_picture, "png") ? "--png" : "--bmp", r.m_picture});
  }
  if (!r.m_pdf.empty()) {
    arguments.insert(arguments.end(), {"--pdf", r.m_pdf});
  }
  if (r.m_smooth) {
    arguments.emplace_back("--smooth");
  }
  char number[64];
  std::snprintf(number, sizeof number, "%d", r.m_cursor);
  arguments.insert(arguments.end(), {"--cursor", number});
  std::snprintf(number, sizeof number, "%.17g", r.m_displayFMin);
  arguments.insert(arguments.end(), {"--display-fmin", number});
  std::snprintf(number, sizeof number, "%.17g", r.m_displayFMax);
  arguments.insert(arguments.end(), {"--display-fmax", number});
  return arguments;
}

// A name with a directory part, or one that names an existing entry, is a path;
// anything else is a microphone looked up in the calibration directory.
bool CGraphOutput::CalibrationIsPath() const { return IsCalibrationPath(m_request.m_calib); }

// A value with a slash, or one that stat finds, is a path. "mic.txt" present in the current
// directory is a path; "Studio" with no such entry is a microphone name.
bool CGraphOutput::IsCalibrationPath(const std::string& nameOrPath) {
  struct stat info {};
  return nameOrPath.find('/') != std::string::npos || ::stat(nameOrPath.c_str(), &info) == 0;
}

// Four captions: a live measurement or a replay, each with or without the applied microphone's
// name.
std::string CGraphOutput::Caption(const std::string& recording) const {
  if (recording.empty()) {
    return m_calibName.empty() ? "Phonometrica Capture"
                               : "Phonometrica Capture with microphone \"" + m_calibName + "\"";
  }
  return m_calibName.empty() ? "Playing File \"" + recording + "\""
                             : "Playing \"" + recording + "\" captured with microphone \"" + m_calibName + "\"";
}

// A name is looked up in the calibration directory the window itself uses,
// read from its preferences without writing them.
bool CGraphOutput::FindCalibration(const std::string& name, const std::string& programDir, std::string& path,
                                   std::string& microphone, std::string& error) {
  CPreferencesFile prefs;
  char exeDir[CUtil::kPathSize] = {};
  // programDir as given, else this executable's directory, is the base the data directories are
  // resolved from.
  if (programDir.empty()) {
    CUtil::GetExeDirectory(exeDir);
  } else {
    CUtil::CopyText(exeDir, programDir.c_str());
  }
  CDataDirectories directories(prefs, exeDir);
  const std::string directory = directories.Resolve(CDataDirectories::kCalibFiles);
  MicrophoneCalibrations list;
  list.SetStartDirectory(directory.c_str(), directory.c_str());
  list.ScanCalibrationFiles();
  // The first name that matches case-insensitively wins; path and microphone are changed only on a
  // match.
  for (int32_t i = 0; i < list.Count(); ++i) {
    if (CUtil::CompareNoCase(list.Name(i).c_str(), name.c_str()) == 0) {
      path = list.Path(i);
      microphone = list.Name(i);
      return true;
    }
  }
  error = "no readable calibration file \"" + name + "\" in " + directory;
  return false;
}

bool CGraphOutput::LoadCalibration(const std::string& nameOrPath, const std::string& programDir, CalibrationFile& file,
                                   std::string& microphone, std::string& error) {
  // A path keeps its text and takes its file stem as the microphone name; a name is replaced by
  // the path found for it.
  std::string path = nameOrPath;
  if (IsCalibrationPath(nameOrPath)) {
    microphone = CUtil::FileStem(nameOrPath.c_str());
  } else if (!FindCalibration(nameOrPath, programDir, path, microphone, error)) {
    return false;
  }
  if (file.Load(path)) return true;
  error = file.Refusal();
  return false;
}

// m_calibName is set while loading even when the file is then refused. The warnings and the
// correction change only after a successful load.
bool CGraphOutput::Calibrate(double fMin, double fMax, ResponseCurve& curve) {
  CalibrationFile file;
  if (!LoadCalibration(m_request.m_calib, m_programDir, file, m_calibName, m_error)) return false;
  m_warnings = file.Warnings();
  curve.SetCalibration(file.Points(), fMin, fMax);
  curve.SetCorrectionActive(true);
  return true;
}
