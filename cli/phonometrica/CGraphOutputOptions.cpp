// The graph output options: read and checked without the drawing code, so that a
// run that draws nothing loads no Qt library.
#include "cli/phonometrica/CGraphOutput.h"

#include "common/CUtil.h"

#include <sys/stat.h>
#include <cmath>
#include <string>

namespace {

constexpr int32_t kLastColumn = 1000;

std::string ExtensionOf(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  const std::size_t slash = path.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
    return {};
  }
  return path.substr(dot + 1);
}

bool HasExtension(const std::string& path, const char* ext) {
  return CUtil::CompareNoCase(ExtensionOf(path).c_str(), ext) == 0;
}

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
  if (!parser.Number("--cursor", 0.0, cursor) || !parser.Number("--display-fmin", 0.0, r.m_displayFMin) ||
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

std::vector<std::string> CGraphOutput::Arguments() const {
  const CRequest& r = m_request;
  std::vector<std::string> arguments;
  if (!r.m_picture.empty()) {
    arguments.insert(arguments.end(), {HasExtension(r.m_picture, "png") ? "--png" : "--bmp", r.m_picture});
  }
  if (!r.m_pdf.empty()) {
    arguments.insert(arguments.end(), {"--pdf", r.m_pdf});
  }
  if (!r.m_calib.empty()) {
    arguments.insert(arguments.end(), {"--calib", r.m_calib});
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

bool CGraphOutput::IsCalibrationPath(const std::string& nameOrPath) {
  struct stat info {};
  return nameOrPath.find('/') != std::string::npos || ::stat(nameOrPath.c_str(), &info) == 0;
}

std::string CGraphOutput::Caption(const std::string& recording) const {
  if (recording.empty()) {
    return m_calibName.empty() ? "Phonometrica Capture"
                               : "Phonometrica Capture with microphone \"" + m_calibName + "\"";
  }
  return m_calibName.empty() ? "Playing File \"" + recording + "\""
                             : "Playing \"" + recording + "\" captured with microphone \"" + m_calibName + "\"";
}
