// A build without Qt draws nothing: the graph output options are refused.
#include "cli/phonometrica/CGraphOutput.h"

bool CGraphOutput::Fail(const std::string& message) {
  m_error = message;
  return false;
}

bool CGraphOutput::Read(COptionParser& parser) {
  for (const COptionSpec& option : kOptions) {
    if (parser.Has(option.m_name)) {
      return Fail(std::string(option.m_name) + " needs a build with Qt");
    }
  }
  return true;
}

bool CGraphOutput::Write(const CGraphical&, double, double, const std::string&,
                         const std::string&) {
  return true;
}

std::string CGraphOutput::Caption(const std::string&) const { return {}; }

bool CGraphOutput::LoadCalibration(double, double, double*) { return false; }

// Without the preferences only a path names a calibration file.
bool CGraphOutput::FindCalibration(const std::string& nameOrPath, std::string& path, std::string& name,
                                   std::string& error) {
  path = nameOrPath;
  name = nameOrPath;
  error.clear();
  return true;
}

bool CGraphOutput::PrintToPdf(const CGraphPainter&, const std::string&, CPrompt&) { return false; }
